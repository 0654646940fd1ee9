// SPDX-License-Identifier: Apache-2.0
#include "trace/trace_text.h"

#include <cstdio>
#include <ctime>

#include "reader/status_names.h"

namespace trace {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

void AppendBytes(std::string& out, const uint8_t* data, std::size_t size, const bool* masked) {
    out += '[';
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out += ' ';
        if (masked != nullptr && masked[i]) {
            out += "**";
        } else {
            out += kDigits[data[i] >> 4];
            out += kDigits[data[i] & 0x0F];
        }
    }
    out += ']';
}

void AppendQuoted(std::string& out, const char* text, std::size_t length) {
    out += '"';
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0F];
        }
    }
    out += '"';
}

void AppendStatus(std::string& out, ReaderStatus status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X ", static_cast<uint32_t>(status));
    out += code;
    const std::string_view name = reader::StatusName(status);
    out += name.empty() ? std::string_view("?") : name;
}

void AppendTimestamp(std::string& out, std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(micros % 1000000));
    out += text;
}

}  // namespace trace
