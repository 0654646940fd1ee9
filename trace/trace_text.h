// SPDX-License-Identifier: Apache-2.0
// Text pieces of a trace line: bytes in hexadecimal, quoted texts, the
// status, the time stamp.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "reader/reader_library.h"

namespace trace {

// "[5C 73 9E B4]"; "[]" for none. A byte masked[i] true is written "**".
void AppendBytes(std::string& out, const uint8_t* data, std::size_t size, const bool* masked = nullptr);

// The text between double quotes, with \" \\ and \xHH for anything that is
// not printable ASCII.
void AppendQuoted(std::string& out, const char* text, std::size_t length);

// "0x00 BRISKOLT_OK"; "0x7E ?" for a code that is not in the list.
void AppendStatus(std::string& out, ReaderStatus status);

// UTC, to the microsecond: "2026-12-14T08:41:02.123456Z".
void AppendTimestamp(std::string& out, std::chrono::system_clock::time_point when);

}  // namespace trace
