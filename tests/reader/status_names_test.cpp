#include "reader/status_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(StatusNames, EveryListedCodeHasItsOwnNameAndAMeaning) {
    std::set<std::string_view> names;
    int listed = 0;
#define TELVORIN_CHECK_STATUS(name, value, meaning)                       \
    ++listed;                                                             \
    EXPECT_EQ(reader::StatusName(value), "BRISKOLT_" #name);              \
    EXPECT_FALSE(reader::StatusMeaning(value).empty()) << #name;          \
    EXPECT_TRUE(names.insert(reader::StatusName(value)).second) << #name;
    BRISKOLT_STATUSES(TELVORIN_CHECK_STATUS)
#undef TELVORIN_CHECK_STATUS
    EXPECT_EQ(static_cast<int>(names.size()), listed);  // no two entries share a code
}

TEST(StatusNames, CodesOutsideTheListAreUnknown) {
    for (const int32_t code : {-1, 0x7F, 0x100, INT32_MAX}) {
        EXPECT_FALSE(reader::IsKnownStatus(code)) << code;
        EXPECT_TRUE(reader::StatusName(code).empty());
    }
    EXPECT_TRUE(reader::IsKnownStatus(BRISKOLT_OK));
}

}  // namespace
