// SPDX-License-Identifier: Apache-2.0
// White space and sign as the C library's number conversions read them, in
// any locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Where a number's digits start: after leading white space and an optional
// sign, which negative reports.
inline size_t SkipSpaceAndSign(std::string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i;
}

}  // namespace console
