// SPDX-License-Identifier: Apache-2.0
#include "console/state_record.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(StateRecordTest, OpenedDefaultsReplaceOnlyTheirOwnMembers) {
    StateRecord record;
    record.m_nSector = 9;
    record.m_nKeyType = 1;
    record.m_strKey = "x";
    record.m_strWriteData = "y";
    record.m_nBeepMs = 77;
    ApplyOpenedDefaults(record);
    EXPECT_EQ(record.m_nSector, 0);
    EXPECT_EQ(record.m_nKeyType, 0);
    EXPECT_EQ(record.m_strKey, "FF FF FF FF FF FF");
    EXPECT_EQ(record.m_strWriteData, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(record.m_nBeepMs, 77);
    EXPECT_EQ(record.m_strApdu, "0084000004");
    EXPECT_FALSE(record.m_bUltralight);
}

}  // namespace
}  // namespace console
