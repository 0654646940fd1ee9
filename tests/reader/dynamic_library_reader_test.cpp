// SPDX-License-Identifier: Apache-2.0
#include "reader/dynamic_library_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "reader/reader_status.h"

namespace {

constexpr ReaderStatus kUnavailable = 0x7E;  // any code the libraries never answer

TEST(DynamicLibraryReader, CallsTheLoadedLibrary) {
    reader::DynamicLibraryReader reader(TELVORIN_SUBSTITUTE_LIBRARY, kUnavailable);
    ASSERT_TRUE(reader.Loaded()) << reader.Error();
    char version[BRISKOLT_VERSION_SIZE] = {};
    EXPECT_EQ(reader.GetFirmwareVersion(version), BRISKOLT_OK);
    EXPECT_STREQ(version, "Substitute reader 9.9");
    EXPECT_EQ(reader.MifareHalt(), BRISKOLT_NOT_SUPPORTED);
}

// The simulator and the substitute share a soname; loaded by path, each
// answers for itself in one process.
TEST(DynamicLibraryReader, TwoLibrariesWithOneSonameLoadSideBySide) {
    reader::DynamicLibraryReader simulated(TELVORIN_SIM_LIBRARY, kUnavailable);
    reader::DynamicLibraryReader substitute(TELVORIN_SUBSTITUTE_LIBRARY, kUnavailable);
    ASSERT_TRUE(simulated.Loaded()) << simulated.Error();
    ASSERT_TRUE(substitute.Loaded()) << substitute.Error();
    char a[BRISKOLT_VERSION_SIZE] = {};
    char b[BRISKOLT_VERSION_SIZE] = {};
    ASSERT_EQ(simulated.GetFirmwareVersion(a), BRISKOLT_OK);
    ASSERT_EQ(substitute.GetFirmwareVersion(b), BRISKOLT_OK);
    EXPECT_STRNE(a, b);
}

// The optional exports are found where a library defines them (the
// simulator, over the reader core) and absent where it does not (the
// substitute, as a third-party library).
TEST(DynamicLibraryReader, OptionalExportsAreFoundWhereDefined) {
    reader::DynamicLibraryReader simulated(TELVORIN_SIM_LIBRARY, kUnavailable);
    reader::DynamicLibraryReader substitute(TELVORIN_SUBSTITUTE_LIBRARY, kUnavailable);
    ASSERT_TRUE(simulated.Loaded()) << simulated.Error();
    ASSERT_TRUE(substitute.Loaded()) << substitute.Error();
    EXPECT_EQ(substitute.Optional().ReaderCapabilities, nullptr);
    EXPECT_EQ(substitute.Optional().SelectedCardName, nullptr);

    ASSERT_NE(simulated.Optional().ReaderCapabilities, nullptr);
    ASSERT_NE(simulated.Optional().SelectedCardName, nullptr);
    char text[BRISKOLT_CAPABILITIES_SIZE] = {};
    ASSERT_EQ(simulated.Optional().ReaderCapabilities(text), BRISKOLT_OK);
    EXPECT_STREQ(text, "firmware-version=yes beep=yes led=yes eeprom=yes value-step=yes");
    char name[BRISKOLT_CARD_NAME_SIZE] = {};
    EXPECT_EQ(simulated.Optional().SelectedCardName(name), BRISKOLT_NO_CARD);
}

TEST(DynamicLibraryReader, UnloadableOrIncompleteLibraryAnswersTheChosenStatus) {
    struct Case {
        const char* path;
        const char* errorMentions;
    };
    for (const Case& c : {Case{"/nonexistent/libbriskolt.so.1", "/nonexistent/libbriskolt.so.1"},
                          Case{TELVORIN_PARTIAL_LIBRARY, "lacks MifareSelect"}}) {
        reader::DynamicLibraryReader reader(c.path, kUnavailable);
        EXPECT_FALSE(reader.Loaded());
        EXPECT_NE(reader.Error().find(c.errorMentions), std::string::npos) << reader.Error();
        char version[BRISKOLT_VERSION_SIZE] = {};
        // Even the one operation the partial library has is not used.
        EXPECT_EQ(reader.GetFirmwareVersion(version), kUnavailable) << c.path;
        EXPECT_EQ(reader.ProDeselect(), kUnavailable) << c.path;
    }
}

}  // namespace
