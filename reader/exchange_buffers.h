// SPDX-License-Identifier: Apache-2.0
// The caller's buffers of an exchange, checked and filled the same way by
// every reader library: ProExchange's arguments, and an answer whose length
// is reported in one byte (ProExchange's response, ProGetAts's ATS).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "reader/reader_library.h"
#include "reader/reader_status.h"

namespace reader {

// ProExchange's arguments: a null pointer or a negative length gives
// BRISKOLT_BAD_ARGUMENT, more than BRISKOLT_COMMAND_SIZE bytes
// BRISKOLT_COMMAND_TOO_LONG.
inline ReaderStatus CheckExchangeArguments(const uint8_t* command, int32_t commandLength, const uint8_t* response,
                                           const uint8_t* responseLength) {
    if (command == nullptr || response == nullptr || responseLength == nullptr || commandLength < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (commandLength > BRISKOLT_COMMAND_SIZE) {
        return BRISKOLT_COMMAND_TOO_LONG;
    }
    return BRISKOLT_OK;
}

// Copies bytes to out and their count to length; more than a one-byte length
// can report (BRISKOLT_MAX_RESPONSE_LENGTH) gives BRISKOLT_RESPONSE_TOO_LONG
// and writes nothing. out must hold BRISKOLT_MAX_RESPONSE_LENGTH bytes.
inline ReaderStatus CopyCountedBytes(std::span<const uint8_t> bytes, uint8_t* out, uint8_t* length) {
    if (bytes.size() > BRISKOLT_MAX_RESPONSE_LENGTH) {
        return BRISKOLT_RESPONSE_TOO_LONG;
    }
    std::copy(bytes.begin(), bytes.end(), out);
    *length = static_cast<uint8_t>(bytes.size());
    return BRISKOLT_OK;
}

}  // namespace reader
