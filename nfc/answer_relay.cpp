// SPDX-License-Identifier: Apache-2.0
#include "nfc/answer_relay.h"

#include <cstdio>

#include "nfc/answer_rules.h"
#include "reader/pn53x/pn53x.h"

namespace nfc_reader {

namespace {

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

}  // namespace

// The wake-up fill and the ACKs that abort are skipped.
void AnswerRelay::FromHost(std::span<const uint8_t> bytes) {
    hostFrames_.Feed(bytes);
    while (auto frame = hostFrames_.Next()) {
        if (frame->kind == pn53x::UartFrame::Kind::Info && frame->body[0] == pn53x::kHostFrame) {
            command_ = std::move(frame->body);
        }
    }
}

std::vector<uint8_t> AnswerRelay::FromChip(std::span<const uint8_t> bytes) {
    static const std::vector<uint8_t> errorFrame = pn53x::InfoFrame(std::vector<uint8_t>{pn53x::kErrorFrame});
    std::vector<uint8_t> toHost;
    chipFrames_.Feed(bytes);
    while (auto frame = chipFrames_.Next()) {
        switch (frame->kind) {
            case pn53x::UartFrame::Kind::Ack:
                Append(toHost, pn53x::AckFrame());
                break;
            case pn53x::UartFrame::Kind::Nack:
                break;  // a chip never asks the host to repeat
            case pn53x::UartFrame::Kind::Malformed:
                Append(toHost, errorFrame);  // libnfc would refuse it too, and need not wait for the rest
                break;
            case pn53x::UartFrame::Kind::Info: {
                const std::string refusal = RefuseAnswer(command_, frame->body);
                if (refusal.empty()) {
                    Append(toHost, pn53x::InfoFrame(frame->body));
                    break;
                }
                ++refused_;
                char line[160];
                std::snprintf(line, sizeof line, "briskolt nfc: the chip's answer to command %02X refused: %s",
                              command_.size() > 1 ? command_[1] : 0, refusal.c_str());
                if (line != lastRefusal_) {  // one line per new reason
                    std::fprintf(stderr, "%s\n", line);
                    lastRefusal_ = line;
                }
                Append(toHost, errorFrame);
                break;
            }
        }
    }
    return toHost;
}

}  // namespace nfc_reader
