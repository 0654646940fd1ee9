// SPDX-License-Identifier: Apache-2.0
// Each documented reader profile against the facts gathered on that reader:
// every class FF command a host may send is walked on each card kind, and
// every answer must be one the reader's facts table lists for that command,
// or a refusal with one of the words the reader gives where its sources say
// nothing (never an answer as if it worked, never a word of another reader).
// Then the few answers the sources give byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/model/card_factory.h"
#include "tests/vreader/engine_test_support.h"
#include "vreader/engine/reader_firmware.h"
#include "vreader/engine/reader_profile.h"

namespace vreader::test {
namespace {

// An answer's status word as text: "90 00", or a pattern "90 LL" (any low
// byte); "card" takes any answer (the card's own); a text with no status
// word is written as "text:..." and must match whole.
struct Fact {
    uint8_t ins;
    int p1;  // -1: any
    std::vector<std::string> answers;
};

struct ProfileFacts {
    const char* profile;
    std::vector<Fact> facts;
    // What the reader may answer to a command its facts do not cover.
    std::vector<std::string> refusals;
    // Loads the transport key and authenticates block 4 in the reader's own form.
    std::vector<const char*> prelude;

    friend void PrintTo(const ProfileFacts& f, std::ostream* os) { *os << f.profile; }
};

// ACR122U (ACR122T / ACR122L manuals for the family rows): 63 00 for every failure.
const std::vector<std::string> kAcsGetData{"90 00", "63 00", "6A 81", "62 82", "6C LL"};
const std::vector<std::string> kAcsFailure{"90 00", "63 00"};
const std::vector<std::string> kAcsRefusals{"63 00", "6A 81"};
const std::vector<const char*> kSlotPrelude{"FF 82 00 00 06 FFFFFFFFFFFF", "FF 86 00 00 05 01 00 04 60 00"};

std::vector<Fact> Acr122uFacts(const char* firmware, bool getResponse) {
    std::vector<Fact> facts{
        {0xCA, 0x00, kAcsGetData},
        {0xCA, 0x01, {"90 00", "63 00", "6A 81"}},
        {0xCA, -1, {"6A 81", "63 00"}},
        {0x82, -1, kAcsFailure},
        {0x86, -1, kAcsFailure},
        {0x88, -1, kAcsFailure},
        {0xB0, -1, kAcsFailure},
        {0xD6, -1, kAcsFailure},
        {0xD7, -1, kAcsFailure},
        {0x00, 0x40, {"90 LL", "63 00"}},
        {0x00, 0x48, {std::string("text:") + firmware}},
        {0x00, 0x00, {"90 00", "63 00", "63 01", "63 27", "63 7F"}},
    };
    if (getResponse) {
        facts.back().answers.push_back("61 LL");
        facts.push_back({0xC0, -1, kAcsFailure});
    }
    return facts;
}

// PC/SC's own words, as this program's reader gives them; the OMNIKEY's
// command table is not public beyond LOAD KEYS and FF 88.
const std::vector<std::string> kPcscStorageWords{"90 00", "62 82", "6C LL", "63 00", "65 81", "67 00", "69 81",
                                           "69 82", "69 84", "69 86", "69 88", "6A 81", "6A 82"};
// The Feitian R502 CL command reference's status words, plus 6A 82 seen
// past an Ultralight C's last page.
const std::vector<std::string> kFeitianWords{"90 00", "63 00", "64 00", "67 00", "69 00", "6A 00",
                                             "6B 00", "6C 00", "6D 00", "6E 00", "6A 82"};

const ProfileFacts kProfiles[] = {
    {"acr122u", Acr122uFacts("ACR122U201", false), kAcsRefusals, kSlotPrelude},
    {"acr122u-fw1", Acr122uFacts("ACR122U101", true), kAcsRefusals, kSlotPrelude},
    {"acr1252u",
     {
         {0xCA, 0x00, kAcsGetData},
         {0x82, -1, kAcsFailure},
         {0x86, -1, kAcsFailure},
         {0x88, -1, kAcsFailure},
         {0xB0, -1, kAcsFailure},
         {0xD6, -1, kAcsFailure},
         {0xD7, -1, kAcsFailure},
         {0x00, 0x40, {"90 LL", "63 00"}},
     },
     kAcsRefusals,
     kSlotPrelude},
    {"part3-strict",
     {
         {0xCA, 0x00, {"90 00"}},
         {0xCA, 0x01, {"6A 81"}},
         {0x82, -1, {"90 00", "69 83", "69 85", "69 87", "69 88", "69 89"}},
         {0x86, -1, {"90 00", "63 00", "69 82", "69 84", "69 86"}},
         {0xB0, -1, {"90 00", "69 82", "64 00"}},
         {0xD6, -1, {"90 00", "69 82", "64 00"}},
         {0xF0, -1, {"90 00", "67 00", "68 00", "6A 81", "6B 00", "69 82"}},
         {0xC2, -1, {"90 00"}},
         {0xFE, -1, {"card"}},
     },
     {"6A 81", "67 00"},
     {"FF 82 00 60 06 FFFFFFFFFFFF", "FF 86 00 00 05 01 00 04 60 01"}},
    {"feitian-r502",
     {
         {0xCA, -1, kFeitianWords},
         {0x82, -1, kFeitianWords},
         {0x86, -1, kFeitianWords},
         {0xB0, -1, kFeitianWords},
         {0xD6, -1, kFeitianWords},
         {0xD4, -1, kFeitianWords},
         {0xD8, -1, kFeitianWords},
     },
     {"63 00", "6D 00", "67 00"},
     kSlotPrelude},
    {"omnikey-5422",
     {
         {0x82, 0x20, {"90 00", "69 88", "67 00"}},
         // Whether the volatile structure is taken too is not documented; the
         // shared profile table takes it.
         {0x82, 0x00, {"90 00", "69 88", "67 00"}},
         {0x82, -1, {"69 86", "69 82", "67 00"}},
         {0x88, -1, {"67 00"}},
         {0xCA, -1, kPcscStorageWords},
         {0x86, -1, kPcscStorageWords},
         {0xB0, -1, kPcscStorageWords},
         {0xD6, -1, kPcscStorageWords},
     },
     {"6D 00", "6A 81", "67 00"},
     {"FF 82 20 00 06 FFFFFFFFFFFF", "FF 86 00 00 05 01 00 04 60 00"}},
};

// Every class FF command of the readers read about, well-formed and not,
// and two APDUs for the card.
const char* const kCommands[] = {
    "FF CA 00 00 00", "FF CA 00 00 02", "FF CA 00 00 0A", "FF CA 01 00 00", "FF CA 02 00 01", "FF CA 03 00 02",
    "FF CA 11 00 00", "FF CA 05 00 00",
    "FF 82 00 01 06 A0A1A2A3A4A5", "FF 82 00 02 06 FFFFFFFFFFFF", "FF 82 00 61 06 FFFFFFFFFFFF",
    "FF 82 20 01 06 FFFFFFFFFFFF", "FF 82 80 00 06 FFFFFFFFFFFF", "FF 82 00 00 05 FFFFFFFFFF",
    "FF 86 00 00 05 01 00 04 61 01", "FF 86 00 00 05 01 00 04 62 00", "FF 86 00 00 05 01 00 40 60 00",
    "FF 86 00 00 05 02 00 04 60 00", "FF 86 00 00 05 01 00 08 60 01", "FF 88 00 04 60 00",
    "FF B0 00 04 10", "FF B0 00 04 04", "FF B0 00 04 00", "FF B0 00 04 20", "FF B0 00 07 10", "FF B0 00 08 10",
    "FF B0 00 40 10", "FF B0 00 04",
    "FF D6 00 05 10 64000000 9BFFFFFF 64000000 05FA05FA", "FF D6 00 04 04 11223344",
    "FF D6 00 00 10 00112233445566778899AABBCCDDEEFF",
    "FF D6 00 04 05 0011223344",
    "FF D7 00 05 05 01 00000001", "FF D7 00 06 05 01 00000001", "FF D7 00 05 05 00 00000064",
    "FF D4 00 05 04 01000000", "FF D8 00 05 04 01000000", "FF D4 00 06 04 01000000",
    "FF F0 00 05 06 C1 05 01000000", "FF F0 00 05 06 C0 05 01000000", "FF F0 00 05 06 C2 05 01000000",
    "FF C2 00 03 0B A0 09 80 01 05 81 04 01000000 00", "FF B1 00 05 04", "FF D7 00 05 02 03 06",
    "FF 00 48 00 00", "FF 00 40 0F 04 01 01 01 01", "FF 00 00 00 02 D4 02", "FF C0 00 00 06",
    "FF 00 00 00 02 D5 02", "FF 00 00 00 03 D4 4A 01", "FF 00 50 00 00", "FF FE 00 00 05 00 84 00 00 04",
    "FF 12 00 00", "FF 70 09 6E 03 61 01 01", "FF 9A 01 06 02", "FF CC 00 00 01 11",
    "00 84 00 00 04", "00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00",
};

bool Matches(const std::string& pattern, const std::string& answer) {
    if (pattern == "card") {
        return answer.size() >= 5;
    }
    if (pattern.starts_with("text:")) {
        return answer == ToHex(std::vector<uint8_t>(pattern.begin() + 5, pattern.end()));
    }
    if (answer.size() < 5) {
        return false;
    }
    const std::string sw = answer.substr(answer.size() - 5);
    return pattern.ends_with("LL") ? sw.starts_with(pattern.substr(0, 3)) : sw == pattern;
}

// The answers the facts allow for this command: its row's, and the refusals.
std::vector<std::string> Allowed(const ProfileFacts& profile, const std::vector<uint8_t>& apdu) {
    if (apdu[0] != 0xFF) {
        return {"card"};
    }
    std::vector<std::string> allowed = profile.refusals;
    for (const Fact& fact : profile.facts) {
        if (fact.ins == apdu[1] && (fact.p1 < 0 || fact.p1 == apdu[2])) {
            allowed.insert(allowed.end(), fact.answers.begin(), fact.answers.end());
            break;
        }
    }
    return allowed;
}

class ProfileFactsTest : public ::testing::TestWithParam<ProfileFacts> {};

TEST_P(ProfileFactsTest, EveryAnswerIsInTheReadersFacts) {
    const ProfileFacts& facts = GetParam();
    const auto profile = FindProfile(facts.profile);
    ASSERT_TRUE(profile) << facts.profile;
    for (const sim::CardKind kind : {sim::CardKind{"classic1k"}, sim::CardKind{"ultralight"}, sim::CardKind{"dual"}}) {
        ReaderFirmware firmware(sim::MakeCard(kind), *profile);
        if (kind != sim::CardKind{"ultralight"}) {
            for (const char* step : facts.prelude) {
                ASSERT_EQ(ToHex(firmware.Transmit(FromHex(step))), "90 00")
                    << facts.profile << ", " << sim::CardKindName(kind) << ": " << step;
            }
        }
        for (const char* command : kCommands) {
            const auto apdu = FromHex(command);
            const std::string answer = ToHex(firmware.Transmit(apdu));
            const auto allowed = Allowed(facts, apdu);
            const bool listed = std::any_of(allowed.begin(), allowed.end(),
                                            [&answer](const std::string& p) { return Matches(p, answer); });
            EXPECT_TRUE(listed) << facts.profile << ", " << sim::CardKindName(kind) << ": " << command << " → '"
                                << answer << "' is not among its facts";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileFactsTest, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) {
                             std::string name = info.param.profile;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The answers the sources give byte for byte, each from a fresh reader.
TEST(ProfileFacts, DocumentedAnswersByteForByte) {
    const struct {
        const char* profile;
        sim::CardKind kind;
        std::vector<const char*> send;
        const char* expect;  // the answer to the last command
    } cases[] = {
        {"acr122u", sim::CardKind{"classic1k"}, {"FF 00 48 00 00"}, "41 43 52 31 32 32 55 32 30 31"},
        {"acr122u", sim::CardKind{"classic1k"}, {"FF 00 00 00 02 D4 02"}, "D5 03 32 01 04 07 90 00"},
        {"acr122u-fw1", sim::CardKind{"classic1k"}, {"FF 00 00 00 02 D4 02"}, "61 06"},
        {"acr122u-fw1", sim::CardKind{"classic1k"}, {"FF 00 00 00 02 D4 02", "FF C0 00 00 06"},
         "D5 03 32 01 04 07 90 00"},
        {"acr122u", sim::CardKind{"dual"}, {"FF CA 01 00 00"}, "0D 78 80 81 02 54 45 4C 56 4F 52 49 4E 90 00"},
        {"acr122u", sim::CardKind{"classic1k"}, {"FF 86 00 00 05 01 00 04 60 00"}, "63 00"},
        // P2 is the key type: a slot number is no key, and the authentication names key 01.
        {"part3-strict", sim::CardKind{"classic1k"}, {"FF 82 00 00 06 FFFFFFFFFFFF"}, "69 88"},
        {"part3-strict", sim::CardKind{"ultralight"}, {"FF B0 00 04 10"}, "00 00 00 00 90 00"},
        {"part3-strict", sim::CardKind{"dual"}, {"FF CA 01 00 00"}, "6A 81"},
        {"part3-strict",
         sim::CardKind{"classic1k"},
         {"FF 82 00 60 06 FFFFFFFFFFFF", "FF 86 00 00 05 01 00 04 60 01", "FF B0 00 04 04"},
         "00000000000000000000000000000000 90 00"},
        {"part3-strict", sim::CardKind{"classic1k"}, {"FF 00 00 00 02 D4 02"}, "6A 81"},
        {"feitian-r502", sim::CardKind{"classic1k"}, {"FF CA 02 00 01"}, "08 90 00"},
        {"omnikey-5422", sim::CardKind{"classic1k"}, {"FF 88 00 04 60 00"}, "67 00"},
        {"omnikey-5422", sim::CardKind{"classic1k"}, {"FF 82 20 00 06 FFFFFFFFFFFF"}, "90 00"},
        {"acr1252u", sim::CardKind{"classic1k"}, {"FF 00 00 00 02 D4 02"}, "63 00"},
    };
    for (const auto& c : cases) {
        const auto profile = FindProfile(c.profile);
        ASSERT_TRUE(profile) << c.profile;
        ReaderFirmware firmware(sim::MakeCard(c.kind), *profile);
        std::string answer;
        for (const char* send : c.send) {
            answer = ToHex(firmware.Transmit(FromHex(send)));
        }
        EXPECT_EQ(answer, Normalised(c.expect)) << c.profile << ": " << c.send.back();
    }
}

// The names pcscd lists come from the profile; the contactless reader first.
TEST(ProfileFacts, ReaderNamesAsTheCcidDriverGivesThem) {
    const struct {
        const char* profile;
        std::vector<std::string> readers;
    } cases[] = {
        {"acr122u", {"ACS ACR122U PICC Interface"}},
        {"acr1252u",
         {"ACS ACR1252 Dual Reader [ACR1252 Dual Reader PICC]", "ACS ACR1252 Dual Reader [ACR1252 Dual Reader SAM]"}},
        {"omnikey-5422",
         {"HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422CL Smartcard Reader]",
          "HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422 Smartcard Reader]"}},
        {"part3-strict", {"Identiv uTrust 3700 F CL Reader [uTrust 3700 F CL Reader]"}},
        {"feitian-r502", {"Feitian R502 [R502 Contactless Reader]"}},
    };
    for (const auto& c : cases) {
        const auto profile = FindProfile(c.profile);
        ASSERT_TRUE(profile) << c.profile;
        EXPECT_EQ(profile->readers, c.readers) << c.profile;
    }
}

}  // namespace
}  // namespace vreader::test
