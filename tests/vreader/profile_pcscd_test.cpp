// SPDX-License-Identifier: Apache-2.0
// Each reader profile through a real (private) pcscd: pcscd lists the
// device's readers under the profile's names, contactless first, the card
// is in the contactless reader with its ATR, and every other reader is
// empty (a SAM or contact slot holds no card of ours).
#include <gtest/gtest.h>
#include <winscard.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testbed/pcsc_fixture.h"
#include "vreader/engine/reader_profile.h"

namespace {

std::vector<std::string> ListedReaders(SCARDCONTEXT context) {
    DWORD size = 0;
    if (SCardListReaders(context, nullptr, nullptr, &size) != SCARD_S_SUCCESS) {
        return {};
    }
    std::string buffer(size, '\0');
    if (SCardListReaders(context, nullptr, buffer.data(), &size) != SCARD_S_SUCCESS) {
        return {};
    }
    std::vector<std::string> names;
    for (size_t at = 0; at < buffer.size() && buffer[at] != '\0'; at += names.back().size() + 1) {
        names.emplace_back(buffer.c_str() + at);
    }
    return names;
}

class ProfileThroughPcscd : public ::testing::TestWithParam<std::string> {};

TEST_P(ProfileThroughPcscd, ReadersAndCardAsTheProfileNamesThem) {
    const auto profile = vreader::FindProfile(GetParam());
    ASSERT_TRUE(profile);
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = "classic1k";
    options.profile = GetParam();
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();

    SCARDCONTEXT context = 0;
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context), SCARD_S_SUCCESS);
    const auto listed = ListedReaders(context);
    // vpcd gives each configured reader two slots; pcscd numbers each name from 00.
    std::vector<std::string> expected;
    for (const auto& name : profile->readers) {
        expected.push_back((GetParam() == "vendor" ? options.friendlyName : name) + " 00 00");
        expected.push_back((GetParam() == "vendor" ? options.friendlyName : name) + " 00 01");
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(fixture.ReaderNames(), expected);

    std::vector<SCARD_READERSTATE> states(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        states[i].szReader = listed[i].c_str();
        states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    ASSERT_EQ(SCardGetStatusChange(context, 0, states.data(), static_cast<DWORD>(states.size())), SCARD_S_SUCCESS);
    const std::vector<unsigned char> classic1kAtr{0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                                                  0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};
    for (size_t i = 0; i < states.size(); ++i) {
        const bool present = (states[i].dwEventState & SCARD_STATE_PRESENT) != 0;
        EXPECT_EQ(present, i == 0) << listed[i];
        if (i == 0) {
            EXPECT_EQ(std::vector<unsigned char>(states[i].rgbAtr, states[i].rgbAtr + states[i].cbAtr), classic1kAtr);
        }
    }
    SCardReleaseContext(context);
}

std::vector<std::string> ProfileNames() {
    std::vector<std::string> names;
    for (const auto& profile : vreader::ReaderProfiles()) {
        names.push_back(profile.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileThroughPcscd, ::testing::ValuesIn(ProfileNames()), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
