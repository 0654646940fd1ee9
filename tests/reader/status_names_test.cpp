// SPDX-License-Identifier: Apache-2.0
#include "reader/status_names.h"

#include <gtest/gtest.h>

namespace {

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
