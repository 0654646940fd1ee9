// SPDX-License-Identifier: Apache-2.0
// A caller's buffer of exactly the size the interface declares, on the heap,
// so that AddressSanitizer sees the first byte read or written past its end.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace fuzz {

template <typename T>
class ExactBuffer {
public:
    // Filled with fill, so that untouched bytes can be told from written ones.
    explicit ExactBuffer(size_t size, unsigned char fill = 0xA5)
        : size_(size), data_(new T[size > 0 ? size : 1]) {
        std::memset(data_.get(), fill, sizeof(T) * (size > 0 ? size : 1));
    }
    T* get() { return data_.get(); }
    const T* get() const { return data_.get(); }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }

private:
    size_t size_;
    std::unique_ptr<T[]> data_;
};

}  // namespace fuzz
