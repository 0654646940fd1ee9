// SPDX-License-Identifier: Apache-2.0
// The name ("BRISKOLT_NO_CARD") and meaning of each status code, for traces,
// checks and messages that want more than the number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "reader/reader_status.h"

namespace reader {

// Empty for a code that is not in the list.
constexpr std::string_view StatusName(int32_t code) {
    switch (code) {
#define TELVORIN_STATUS_NAME_CASE(name, value, meaning) \
    case value:                                         \
        return "BRISKOLT_" #name;
        BRISKOLT_STATUSES(TELVORIN_STATUS_NAME_CASE)
#undef TELVORIN_STATUS_NAME_CASE
    }
    return {};
}

constexpr std::string_view StatusMeaning(int32_t code) {
    switch (code) {
#define TELVORIN_STATUS_MEANING_CASE(name, value, meaning) \
    case value:                                            \
        return meaning;
        BRISKOLT_STATUSES(TELVORIN_STATUS_MEANING_CASE)
#undef TELVORIN_STATUS_MEANING_CASE
    }
    return {};
}

constexpr bool IsKnownStatus(int32_t code) { return !StatusName(code).empty(); }

// Codes are appended, never renumbered: the list runs from 0 with no gap,
// and each code says what it means. (Two entries with one code do not
// compile: the switches above would repeat a case.)
namespace status_list {

inline constexpr int32_t kCodes[] = {
#define TELVORIN_STATUS_CODE(name, value, meaning) value,
    BRISKOLT_STATUSES(TELVORIN_STATUS_CODE)
#undef TELVORIN_STATUS_CODE
};

constexpr bool RunsFromZeroWithoutAGap() {
    for (size_t i = 0; i < std::size(kCodes); ++i) {
        if (kCodes[i] != static_cast<int32_t>(i)) return false;
    }
    return true;
}

constexpr bool EachCodeExplained() {
    for (const int32_t code : kCodes) {
        if (StatusMeaning(code).empty()) return false;
    }
    return true;
}

static_assert(RunsFromZeroWithoutAGap(), "a status code was skipped or renumbered");
static_assert(EachCodeExplained(), "a status code has no meaning");

}  // namespace status_list

}  // namespace reader
