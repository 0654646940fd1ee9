// SPDX-License-Identifier: Apache-2.0
// The fuzzer's bytes, read from the front as the values a target needs. Once
// the bytes run out every read yields zeros, so a target never has to check
// and a short input is still a complete run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return position_ >= size_; }

    uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
    bool Bool() { return (Byte() & 1) != 0; }

    uint16_t Uint16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t Uint32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }

    // Any 32-bit value; a tag byte picks its width so that small values,
    // negative ones and the range's ends are all a byte or two away.
    int32_t Int32() {
        switch (Byte() & 7) {
        case 0: return static_cast<int8_t>(Byte());
        case 1: return Byte();
        case 2: return static_cast<int16_t>(Uint16());
        case 3: return INT32_MIN + Byte();
        case 4: return INT32_MAX - Byte();
        default: return static_cast<int32_t>(Uint32());
        }
    }

    // Copies the next bytes into out; zeros once the input runs out.
    void Fill(void* out, size_t count) {
        if (count == 0) return;  // out may be null then (an empty vector's data())
        const size_t n = std::min(count, size_ - std::min(position_, size_));
        if (n > 0) std::memcpy(out, data_ + position_, n);
        std::memset(static_cast<uint8_t*>(out) + n, 0, count - n);
        position_ += n;
    }

    // A text of up to maxLength bytes (any bytes, NUL included), its length
    // read first.
    std::string Text(size_t maxLength) {
        std::string text(std::min<size_t>(Uint16(), maxLength), '\0');
        Fill(text.data(), text.size());
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace fuzz
