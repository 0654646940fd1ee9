// SPDX-License-Identifier: Apache-2.0
// APDUs and responses written as hexadecimal text, for ProExchangeHex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "reader/reader_library.h"
#include "reader/reader_status.h"

namespace reader {

// Longest command APDU the reader passes on.
inline constexpr size_t kMaxCommandBytes = BRISKOLT_COMMAND_SIZE;

// Parses an APDU written as hexadecimal text: pairs of hex digits of either
// case. Spaces and tabs are skipped before, between and after byte pairs but
// not inside a pair ("00 84" is read, "0 084" is not).
//   null text                                    -> BRISKOLT_BAD_ARGUMENT
//   empty or only spaces and tabs                -> BRISKOLT_BAD_HEX
//   odd number of digits, any other character    -> BRISKOLT_BAD_HEX
//   well formed but more than 253 bytes          -> BRISKOLT_COMMAND_TOO_LONG
// A text is checked to its end before its length is judged, so a malformed
// text is BRISKOLT_BAD_HEX however long it is. At most 253 bytes are ever
// stored. out holds the bytes on success and is empty on failure.
ReaderStatus ParseApduHex(const char* text, std::vector<uint8_t>& out);

// Writes bytes as upper-case hex, no separators, zero-terminated, into
// out[outSize]. If 2 * bytes.size() + 1 > outSize: BRISKOLT_RESPONSE_TOO_LONG
// and out gets an empty string (when outSize > 0). null out -> BRISKOLT_BAD_ARGUMENT.
ReaderStatus FormatResponseHex(std::span<const uint8_t> bytes, char* out, size_t outSize);

}  // namespace reader
