// The name ("BRISKOLT_NO_CARD") and meaning of each status code, for traces,
// checks and messages that want more than the number.
#pragma once

#include <cstdint>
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

}  // namespace reader
