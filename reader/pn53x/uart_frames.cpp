// SPDX-License-Identifier: Apache-2.0
#include "reader/pn53x/uart_frames.h"

#include <numeric>

namespace pn53x {

namespace {

uint8_t Checksum(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(0x100 - std::accumulate(bytes.begin(), bytes.end(), 0u));
}

constexpr size_t kStartCode = 2;

}  // namespace

void UartFrameReader::Feed(std::span<const uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

std::optional<UartFrame> UartFrameReader::Next() {
    // Noise never piles up: all but a last byte that may begin a start
    // code goes here.
    size_t start = 0;
    while (start + 1 < pending_.size() && !(pending_[start] == 0x00 && pending_[start + 1] == 0xFF)) {
        ++start;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    if (pending_.size() < 4) {
        return std::nullopt;
    }
    auto consume = [this](size_t count, UartFrame frame) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        return frame;
    };
    const uint8_t len = pending_[2];
    const uint8_t lcs = pending_[3];
    if (len == 0x00 && lcs == 0xFF) {
        return consume(4, {UartFrame::Kind::Ack, {}});
    }
    if (len == 0xFF && lcs == 0x00) {
        return consume(4, {UartFrame::Kind::Nack, {}});
    }
    size_t header = 4;
    size_t bodyLength = len;
    if (len == 0xFF && lcs == 0xFF) {
        if (pending_.size() < 7) {
            return std::nullopt;
        }
        if (static_cast<uint8_t>(pending_[4] + pending_[5] + pending_[6]) != 0) {
            return consume(kStartCode, {});
        }
        header = 7;
        bodyLength = static_cast<size_t>(pending_[4]) << 8 | pending_[5];
    } else if (static_cast<uint8_t>(len + lcs) != 0) {
        return consume(kStartCode, {});
    }
    if (bodyLength == 0 || bodyLength > kMaxFrameBody) {
        return consume(kStartCode, {});
    }
    if (pending_.size() < header + bodyLength + 1) {
        return std::nullopt;  // the rest is still on its way
    }
    const std::span<const uint8_t> body(pending_.data() + header, bodyLength);
    if (Checksum(body) != pending_[header + bodyLength]) {
        return consume(header + bodyLength + 1, {});
    }
    UartFrame frame{UartFrame::Kind::Info, std::vector<uint8_t>(body.begin(), body.end())};
    return consume(header + bodyLength + 1, std::move(frame));
}

std::vector<uint8_t> AckFrame() { return {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}; }

std::vector<uint8_t> InfoFrame(std::span<const uint8_t> body) {
    std::vector<uint8_t> frame{0x00, 0x00, 0xFF};
    if (body.size() > kMaxNormalBody) {
        const auto high = static_cast<uint8_t>(body.size() >> 8);
        const auto low = static_cast<uint8_t>(body.size());
        frame.insert(frame.end(), {0xFF, 0xFF, high, low, static_cast<uint8_t>(0x100 - ((high + low) & 0xFF))});
    } else {
        const auto len = static_cast<uint8_t>(body.size());
        frame.insert(frame.end(), {len, static_cast<uint8_t>(0x100 - len)});
    }
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(Checksum(body));
    frame.push_back(0x00);
    return frame;
}

}  // namespace pn53x
