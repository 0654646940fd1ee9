// SPDX-License-Identifier: Apache-2.0
// UIDs over the cascade levels of ISO/IEC 14443-3, with the known answers of
// the simulated cards' factory memory (sim/README.md): a 4-byte UID's BCC in
// block 0, the Ultralight's BCC0 and BCC1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/uid.h"
#include "tests/support/hex_bytes.h"

namespace card {
namespace {

using testing_support::Bytes;
using testing_support::Hex;

TEST(Uid, CascadeLevelsWithTheirTagAndBcc) {
    struct Case {
        const char* uid;
        std::vector<std::string> levels;  // UID CLn and BCC, level 1 first
    };
    const Case cases[] = {
        {"3A 51 7C 92", {"3A 51 7C 92 85"}},
        {"04 2F 6A 81 C5 3D 90", {"88 04 2F 6A C9", "81 C5 3D 90 E9"}},
        {"01 02 03 04 05 06 07 08 09 0A", {"88 01 02 03 88", "88 04 05 06 8F", "07 08 09 0A 0C"}},
    };
    for (const Case& c : cases) {
        const auto uid = Bytes(c.uid);
        ASSERT_TRUE(ValidUid(uid)) << c.uid;
        ASSERT_EQ(CascadeLevels(uid), static_cast<int>(c.levels.size())) << c.uid;
        for (size_t level = 1; level <= c.levels.size(); ++level) {
            EXPECT_EQ(Hex(CascadeLevelBytes(uid, static_cast<int>(level))), c.levels[level - 1])
                << c.uid << ", level " << level;
        }
    }
}

TEST(Uid, OnlyLengthsAndFirstBytesACardCanHave) {
    struct Case {
        const char* uid;
        bool valid;
    };
    const Case cases[] = {
        {"3A 51 7C 92", true},
        {"3A 51 7C", false},
        {"3A 51 7C 92 00", false},
        {"04 2F 6A 81 C5 3D 90", true},
        {"01 02 03 04 05 06 07 08 09 0A", true},
        // The last level would open with the cascade tag: a reader takes it
        // for one and asks for a level that is not there.
        {"88 51 7C 92", false},
        {"04 2F 6A 88 C5 3D 90", false},
        {"88 2F 6A 81 C5 3D 90", true},  // a tag-like byte inside an earlier level is data
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUid(Bytes(c.uid)), c.valid) << c.uid;
    }
}

}  // namespace
}  // namespace card
