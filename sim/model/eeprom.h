// SPDX-License-Identifier: Apache-2.0
// The reader's own EEPROM: BRISKOLT_EEPROM_SIZE bytes, all zero at start, kept for the life
// of the process.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "reader/reader_library.h"

namespace sim {

class Eeprom {
public:
    static constexpr size_t kSize = BRISKOLT_EEPROM_SIZE;
    static constexpr size_t kMaxRead = BRISKOLT_EEPROM_READ_SIZE;  // the caller's read buffer

    // null data or negative length: BAD_ARGUMENT; past the end: ADDRESS_RANGE.
    ReaderStatus Write(uint16_t address, int32_t length, const uint8_t* data);
    // null out or length over kMaxRead: BAD_ARGUMENT; past the end: ADDRESS_RANGE.
    ReaderStatus Read(uint16_t address, uint8_t length, uint8_t* out) const;

    std::span<const uint8_t, kSize> Contents() const { return bytes_; }

private:
    std::array<uint8_t, kSize> bytes_{};
};

}  // namespace sim
