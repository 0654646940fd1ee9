// SPDX-License-Identifier: Apache-2.0
#include "vreader/pty/pn532_uart_frames.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vreader {

namespace {

uint8_t Sum(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

uint8_t Checksum(std::span<const uint8_t> bytes) { return static_cast<uint8_t>(0x100 - Sum(bytes)); }

}  // namespace

void Pn532UartDeframer::Feed(std::span<const uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

bool Pn532UartDeframer::TakeResendRequest() { return std::exchange(resend_, false); }

std::optional<std::vector<uint8_t>> Pn532UartDeframer::NextFrame() {
    for (;;) {
        // The start code 00 FF; everything before it is fill or noise.
        size_t start = 0;
        while (start + 1 < pending_.size() && !(pending_[start] == 0x00 && pending_[start + 1] == 0xFF)) {
            ++start;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
        if (pending_.size() < 4) {
            return std::nullopt;
        }
        const uint8_t len = pending_[2];
        const uint8_t lcs = pending_[3];
        if (len == 0x00 && lcs == 0xFF) {  // ACK: the host aborts; nothing runs here in the background
            pending_.erase(pending_.begin(), pending_.begin() + 4);
            continue;
        }
        if (len == 0xFF && lcs == 0x00) {  // NACK
            pending_.erase(pending_.begin(), pending_.begin() + 4);
            resend_ = true;
            continue;
        }
        size_t header = 4;
        size_t bodyLength = len;
        if (len == 0xFF && lcs == 0xFF) {  // extended frame
            if (pending_.size() < 7) {
                return std::nullopt;
            }
            if (static_cast<uint8_t>(pending_[4] + pending_[5] + pending_[6]) != 0) {
                pending_.erase(pending_.begin(), pending_.begin() + 2);
                continue;
            }
            header = 7;
            bodyLength = static_cast<size_t>(pending_[4]) << 8 | pending_[5];
        } else if (static_cast<uint8_t>(len + lcs) != 0) {
            pending_.erase(pending_.begin(), pending_.begin() + 2);  // not a frame: look further
            continue;
        }
        if (pending_.size() < header + bodyLength + 1) {
            return std::nullopt;
        }
        const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(header);
        std::vector<uint8_t> body(begin, begin + static_cast<std::ptrdiff_t>(bodyLength));
        const uint8_t dcs = pending_[header + bodyLength];
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(header + bodyLength + 1));
        if (static_cast<uint8_t>(Sum(body) + dcs) == 0 && !body.empty()) {
            return body;
        }
    }
}

std::vector<uint8_t> AckFrame() { return {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}; }

std::vector<uint8_t> AnswerFrame(std::span<const uint8_t> body) {
    std::vector<uint8_t> frame;
    frame.reserve(body.size() + 10);
    frame.push_back(0x00);
    frame.push_back(0x00);
    frame.push_back(0xFF);
    if (body.size() <= 254) {
        const auto len = static_cast<uint8_t>(body.size());
        frame.push_back(len);
        frame.push_back(static_cast<uint8_t>(0x100 - len));
    } else {
        const uint8_t lengthBytes[] = {static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size() & 0xFF)};
        frame.push_back(0xFF);
        frame.push_back(0xFF);
        frame.push_back(lengthBytes[0]);
        frame.push_back(lengthBytes[1]);
        frame.push_back(Checksum(lengthBytes));
    }
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(Checksum(body));
    frame.push_back(0x00);
    return frame;
}

}  // namespace vreader
