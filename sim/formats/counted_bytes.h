// Hands an answer to a caller's buffer whose length is reported in one byte
// (ProExchange's response, ProGetAts's ATS): every reader library answers the
// same way when it does not fit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "reader_library.h"
#include "reader_status.h"

namespace sim {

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

}  // namespace sim
