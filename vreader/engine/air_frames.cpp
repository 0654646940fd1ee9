// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/air_frames.h"

#include "card/crc.h"

#include <array>
#include <bit>

namespace vreader {

namespace {

// A stream of bits, least significant first within each byte.
class BitWriter {
public:
    void Put(bool bit) {
        if (count_ % 8 == 0) {
            out_.bytes.push_back(0);
        }
        if (bit) {
            out_.bytes.back() = static_cast<uint8_t>(out_.bytes.back() | 1u << (count_ % 8));
        }
        ++count_;
    }
    AirBits Take() {
        out_.lastBits = count_ % 8 == 0 ? 8 : static_cast<int>(count_ % 8);
        return std::move(out_);
    }

private:
    AirBits out_;
    size_t count_ = 0;
};

bool OddParity(uint8_t byte) { return std::popcount(byte) % 2 == 0; }

}  // namespace

std::array<uint8_t, 2> CrcA(std::span<const uint8_t> data) { return card::CrcA(data); }

void AppendCrcA(std::vector<uint8_t>& data) {
    const auto crc = CrcA(data);
    data.insert(data.end(), crc.begin(), crc.end());
}

bool EndsWithCrcA(std::span<const uint8_t> data) {
    if (data.size() < 3) {
        return false;
    }
    const auto crc = CrcA(data.first(data.size() - 2));
    return crc[0] == data[data.size() - 2] && crc[1] == data[data.size() - 1];
}

std::optional<AirBits> StripParity(const AirBits& bits) {
    if (bits.bytes.empty()) {
        return AirBits{};
    }
    const size_t total = (bits.bytes.size() - 1) * 8 + static_cast<size_t>(bits.lastBits);
    auto bitAt = [&](size_t i) { return ((bits.bytes[i / 8] >> (i % 8)) & 1u) != 0; };
    BitWriter out;
    size_t i = 0;
    for (; i + 9 <= total; i += 9) {
        uint8_t byte = 0;
        for (size_t b = 0; b < 8; ++b) {
            byte = static_cast<uint8_t>(byte | (bitAt(i + b) ? 1u << b : 0u));
            out.Put(bitAt(i + b));
        }
        if (bitAt(i + 8) != OddParity(byte)) {
            return std::nullopt;
        }
    }
    for (; i < total; ++i) {
        out.Put(bitAt(i));
    }
    return out.Take();
}

AirBits AddParity(const AirBits& bits) {
    BitWriter out;
    for (size_t n = 0; n < bits.bytes.size(); ++n) {
        const bool whole = n + 1 < bits.bytes.size() || bits.lastBits == 8;
        const int count = whole ? 8 : bits.lastBits;
        for (int b = 0; b < count; ++b) {
            out.Put(((bits.bytes[n] >> b) & 1u) != 0);
        }
        if (whole) {
            out.Put(OddParity(bits.bytes[n]));
        }
    }
    return out.Take();
}

}  // namespace vreader
