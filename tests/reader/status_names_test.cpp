#include "reader/status_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Codes are appended, never renumbered: the list runs from 0 with no gap,
// each code named as listed and with a meaning. (Two entries with one code
// would not compile: the name and meaning switches would repeat a case.)
TEST(StatusNames, CodesRunFromZeroWithoutAGapEachNamedAndExplained) {
    std::vector<int32_t> codes;
#define TELVORIN_CHECK_STATUS(name, value, meaning)              \
    codes.push_back(value);                                      \
    EXPECT_EQ(reader::StatusName(value), "BRISKOLT_" #name);     \
    EXPECT_FALSE(reader::StatusMeaning(value).empty()) << #name;
    BRISKOLT_STATUSES(TELVORIN_CHECK_STATUS)
#undef TELVORIN_CHECK_STATUS
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i], static_cast<int32_t>(i)) << "entry " << i;
    }
}

// A former name keeps compiling, as the code it always had, and is
// reported under the name of today.
TEST(StatusNames, FormerNamesAreTheSameCodes) {
    EXPECT_EQ(BRISKOLT_PCSC_KEY_B_UNKNOWN, 0x1A);
    EXPECT_EQ(reader::StatusName(BRISKOLT_PCSC_KEY_B_UNKNOWN), "BRISKOLT_KEY_B_UNKNOWN");
}

TEST(StatusNames, CodesOutsideTheListAreUnknown) {
    for (const int32_t code : {-1, 0x7F, 0x100, INT32_MAX}) {
        EXPECT_FALSE(reader::IsKnownStatus(code)) << code;
        EXPECT_TRUE(reader::StatusName(code).empty());
    }
    EXPECT_TRUE(reader::IsKnownStatus(BRISKOLT_OK));
}

}  // namespace
