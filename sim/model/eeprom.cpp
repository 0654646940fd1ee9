// SPDX-License-Identifier: Apache-2.0
#include "sim/model/eeprom.h"

#include <algorithm>

#include "reader/reader_status.h"

namespace sim {

namespace {
bool InRange(uint16_t address, int64_t length) {
    return int64_t{address} + length <= static_cast<int64_t>(Eeprom::kSize);
}
}  // namespace

ReaderStatus Eeprom::Write(uint16_t address, int32_t length, const uint8_t* data) {
    if (data == nullptr || length < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (!InRange(address, length)) {
        return BRISKOLT_ADDRESS_RANGE;
    }
    std::copy_n(data, length, bytes_.begin() + address);
    return BRISKOLT_OK;
}

ReaderStatus Eeprom::Read(uint16_t address, uint8_t length, uint8_t* out) const {
    if (out == nullptr || length > kMaxRead) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (!InRange(address, length)) {
        return BRISKOLT_ADDRESS_RANGE;
    }
    std::copy_n(bytes_.begin() + address, length, out);
    return BRISKOLT_OK;
}

}  // namespace sim
