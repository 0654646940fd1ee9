// SPDX-License-Identifier: Apache-2.0
// What the PC/SC library names each card kind on each reader profile,
// through a private pcscd and the virtual reader: every kind by its own
// family where the reader shows enough (direct transmit to a PN53x, or
// the card name, READ BINARY probes and the wrapped GetVersion without
// it); the dual card is an ISO/IEC 14443-4 card where only the ATR tells
// its SAK. Each profile and kind in its own process (libpcsclite keeps the
// first socket it connects to).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card/identification.h"
#include "pcsc/pcsc_reader.h"
#include "pcsc/pcsclite_transport.h"
#include "reader/reader_status.h"
#include "reader/pcsc_storage/reader_profile.h"
#include "testbed/pcsc_fixture.h"

namespace pcsc_live {
namespace {

using card::Family;

struct Kind {
    const char* name;
    Family family;  // as every library names it
};

const Kind kKinds[] = {
    {"classic1k", Family::Classic1K},
    {"classic4k", Family::Classic4K},
    {"ultralight", Family::Ultralight},
    {"ultralight-c", Family::UltralightC},
    {"ultralight-ev1-11", Family::UltralightEv1_11},
    {"ultralight-ev1-21", Family::UltralightEv1_21},
    {"ntag213", Family::Ntag213},
    {"ntag215", Family::Ntag215},
    {"ntag216", Family::Ntag216},
    {"dual", Family::Classic1K},  // SAK 28: Classic 1K memory and ISO/IEC 14443-4
    {"desfire-ev1-4k", Family::Desfire},
};

struct ProfileKind {
    std::string profile;
    Kind kind;
};

void PrintTo(const ProfileKind& p, std::ostream* os) { *os << p.profile << "/" << p.kind.name; }

std::vector<ProfileKind> Runs() {
    std::vector<ProfileKind> runs;
    for (const auto& profile : pcsc_storage::ReaderProfiles()) {
        for (const Kind& kind : kKinds) {
            runs.push_back({std::string(profile.name), kind});
        }
    }
    return runs;
}

// Where the reader gives neither the PN53x's anticollision nor the SAK by
// GET DATA, the dual card's ATR says only "ISO/IEC 14443-4".
Family Expected(const ProfileKind& run) {
    const auto* profile = pcsc_storage::FindReaderProfile(run.profile);
    const bool sakKnown = profile->directTransmit != pcsc_storage::DirectTransmitAnswer::Refused ||
                          profile->getDataSakAtqa;
    if (std::string(run.kind.name) == "dual" && !sakKnown) {
        return Family::Iso14443_4;
    }
    return run.kind.family;
}

class PcscFamilyTest : public ::testing::TestWithParam<ProfileKind> {};

TEST_P(PcscFamilyTest, SelectNamesTheFamily) {
    const ProfileKind& run = GetParam();
    pcsc_support::PcscFixture fixture;
    pcsc_support::PcscFixtureOptions options;
    options.card = run.kind.name;
    options.profile = run.profile;
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    auto transport = pcsc::MakePcscliteTransport();
    pcsc::PcscConfig config;
    config.readerPattern = fixture.ReaderName();
    pcsc::PcscReader reader(*transport, config);
    uint8_t uid[BRISKOLT_MIFARE_UID_SIZE] = {};
    uint8_t length = 0;
    ASSERT_EQ(reader.MifareSelect(uid, &length), BRISKOLT_OK);
    EXPECT_EQ(static_cast<int>(reader.SelectedFamily()), static_cast<int>(Expected(run)))
        << card::Describe(reader.SelectedFamily()).name << " instead of " << card::Describe(Expected(run)).name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PcscFamilyTest, ::testing::ValuesIn(Runs()), [](const auto& info) {
    std::string name = info.param.profile + "_" + info.param.kind.name;
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
});

}  // namespace
}  // namespace pcsc_live
