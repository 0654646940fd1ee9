// The amount rule of Increment and Decrement for readers that run the card's
// own value commands: the card adds or subtracts an unsigned amount, so a
// negative one (bit 31 set) is refused, and a result that leaves the signed
// 32-bit range is refused before anything is sent, as the simulated reader
// refuses it.
#pragma once

#include <cstdint>

#include "reader_library.h"

namespace sim {

// The amount in data[0..3] (least significant byte first);
// BRISKOLT_BAD_ARGUMENT when it is negative.
ReaderStatus ValueAmount(const uint8_t data[BRISKOLT_BLOCK_SIZE], uint32_t& amount);

// The value after the step; BRISKOLT_VALUE_OVERFLOW when it leaves the
// signed 32-bit range.
ReaderStatus ValueAfterStep(int32_t current, uint32_t amount, bool increment, int32_t& result);

}  // namespace sim
