// SPDX-License-Identifier: Apache-2.0
#include "reader/dynamic_library_reader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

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

// dlclose really unloads a reader library, after calls that run every kind
// of path in it (the reader core's exchange among them): nothing in it pins
// it in memory (as a thread_local with a destructor would), so what it holds,
// such as a connection to a reader, goes with it.
TEST(DynamicLibraryReader, AnUnloadedLibraryIsGone) {
    struct Case {
        const char* path;
        bool reachesACard;  // the simulator's default card answers
    };
    const Case cases[] = {
        {TELVORIN_SIM_LIBRARY, true},
        {TELVORIN_SUBSTITUTE_LIBRARY, false},
#ifdef TELVORIN_PCSC_LIBRARY
        {TELVORIN_PCSC_LIBRARY, false},  // no pcscd at the socket it is given: each call fails early
#endif
#ifdef TELVORIN_NFC_LIBRARY
        {TELVORIN_NFC_LIBRARY, false},  // a device that cannot be opened: each call fails early
#endif
    };
    for (const Case& c : cases) {
        ASSERT_EQ(dlopen(c.path, RTLD_NOW | RTLD_NOLOAD), nullptr) << c.path << " is loaded before the test";
        {
            reader::DynamicLibraryReader reader(c.path, kUnavailable);
            ASSERT_TRUE(reader.Loaded()) << reader.Error();
            // The look-up finds it, and gives its own reference back.
            void* found = dlopen(c.path, RTLD_NOW | RTLD_NOLOAD);
            ASSERT_NE(found, nullptr) << c.path;
            dlclose(found);
            char version[BRISKOLT_VERSION_SIZE] = {};
            reader.GetFirmwareVersion(version);
            uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
            uint8_t sak = 0;
            uint8_t uidLength = 0;
            const ReaderStatus selected = reader.CardSelect(uid, &sak, &uidLength);
            const uint8_t challenge[] = {0x00, 0x84, 0x00, 0x00, 0x08};
            uint8_t response[BRISKOLT_RESPONSE_SIZE] = {};
            uint8_t responseLength = 0;
            const ReaderStatus exchanged = reader.ProExchange(challenge, sizeof challenge, response, &responseLength);
            char hexResponse[BRISKOLT_HEX_RESPONSE_SIZE] = {};
            reader.ProExchangeHex("00 84 00 00 08", hexResponse);
            if (c.reachesACard) {
                EXPECT_EQ(selected, BRISKOLT_OK);
                EXPECT_EQ(exchanged, BRISKOLT_OK);
                EXPECT_EQ(responseLength, 10);
            }
        }
        EXPECT_EQ(dlopen(c.path, RTLD_NOW | RTLD_NOLOAD), nullptr) << c.path << " stayed loaded after dlclose";
    }
}

}  // namespace
