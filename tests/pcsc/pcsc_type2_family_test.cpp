// SPDX-License-Identifier: Apache-2.0
// The Ultralight family on a reader without direct transmit: the ATR's
// card name (00 03 for every family on most readers, 00 3A for an
// Ultralight C where the reader tells it), then READ BINARY at each
// family's last readable page until one is refused, the reader connected
// again after the refusal. CardRead and CardWrite then take exactly the
// named family's pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/identification.h"
#include "reader/pcsc_storage/contactless_atr.h"
#include "reader/reader_status.h"
#include "tests/pcsc/pcsc_reader_fixture.h"

namespace pcsc_test {
namespace {

const std::string kUid = "04 2F 6A 81 C5 3D 90";
const std::string kPage = "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 90 00";
const std::vector<Step> kBasicProbe = BasicProbe();

std::vector<Step> Selected() {
    std::vector<Step> steps = kBasicProbe;
    steps.push_back(S("FF CA 00 00 00", kUid + " 90 00"));
    steps.push_back(S("FF CA 02 00 01", "6D 00"));
    return steps;
}

// The probe READs the card answers (pages given in hex), then, when
// refusedAt is set, the one it refuses and the connection made again.
std::vector<Step> PageProbe(const std::vector<std::string>& answered, const char* refusedAt) {
    std::vector<Step> steps;
    for (const std::string& page : answered) {
        steps.push_back(S("FF B0 00 " + page + " 10", kPage));
    }
    if (refusedAt != nullptr) {
        steps.push_back(S(std::string("FF B0 00 ") + refusedAt + " 10", "6A 82"));
        steps.insert(steps.end(), kBasicProbe.begin(), kBasicProbe.end());
    }
    return steps;
}

struct FamilyCase {
    const char* name;
    uint16_t cardName;
    std::vector<std::string> answered;
    const char* refusedAt;
    card::Family family;
    int pages;
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

class PcscType2FamilyTest : public PcscReaderTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(PcscType2FamilyTest, NamesTheFamilyAndTakesExactlyItsPages) {
    const FamilyCase& c = GetParam();
    transport.atr = pcsc_storage::StorageCardAtr(c.cardName);
    transport.Play(Selected());
    transport.Play(PageProbe(c.answered, c.refusedAt));
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0xEE;
    uint8_t length = 0;
    ASSERT_EQ(reader.CardSelect(uid, &sak, &length), BRISKOLT_OK);
    EXPECT_EQ(sak, 0x00);
    EXPECT_EQ(reader.SelectedFamily(), c.family);
    ExpectScriptPlayed();

    // The last page is sent, the one past it refused here.
    const uint8_t data[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    const std::string last = Hex(std::vector<uint8_t>{static_cast<uint8_t>(c.pages - 1)});
    transport.Play({S("FF D6 00 " + last + " 04 AA BB CC DD", "90 00")});
    EXPECT_EQ(reader.CardWrite(c.pages - 1, data, 4), BRISKOLT_OK);
    EXPECT_EQ(reader.CardWrite(c.pages, data, 4), BRISKOLT_BAD_ARGUMENT);
    uint8_t out[16] = {};
    uint8_t outLength = 0;
    EXPECT_EQ(reader.CardRead(c.pages, out, &outLength), BRISKOLT_BAD_ARGUMENT);
    ExpectScriptPlayed();
}

INSTANTIATE_TEST_SUITE_P(
    Families, PcscType2FamilyTest,
    ::testing::Values(
        FamilyCase{"plain_ultralight", pcsc_storage::kCardUltralight, {}, "13", card::Family::Ultralight, 16},
        FamilyCase{"ultralight_ev1_11", pcsc_storage::kCardUltralight, {"13"}, "28", card::Family::UltralightEv1_11, 20},
        FamilyCase{"ultralight_ev1_21", pcsc_storage::kCardUltralight, {"13", "28"}, "2B",
                   card::Family::UltralightEv1_21, 41},
        // An Ultralight C on a reader that names it 00 03: its key pages never read.
        FamilyCase{"ultralight_c_named_as_ultralight", pcsc_storage::kCardUltralight, {"13", "28", "2B"}, "2C",
                   card::Family::UltralightC, 48},
        FamilyCase{"ntag213", pcsc_storage::kCardUltralight, {"13", "28", "2B", "2C"}, "86", card::Family::Ntag213, 45},
        FamilyCase{"ntag215", pcsc_storage::kCardUltralight, {"13", "28", "2B", "2C", "86"}, "E6",
                   card::Family::Ntag215, 135},
        // Every probe answered: no refusal, no new connection.
        FamilyCase{"ntag216", pcsc_storage::kCardUltralight, {"13", "28", "2B", "2C", "86", "E6"}, nullptr,
                   card::Family::Ntag216, 231},
        // The reader named it: nothing asked.
        FamilyCase{"ultralight_c_by_its_card_name", pcsc_storage::kCardUltralightC, {}, nullptr,
                   card::Family::UltralightC, 48},
        FamilyCase{"ultralight_ev1_by_the_listed_name", pcsc_storage::kCardUltralightEv1, {"13"}, "28",
                   card::Family::UltralightEv1_11, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// A READ BINARY answered with one page (a reader giving the native size)
// counts as the page being there.
TEST_F(PcscReaderTest, AOnePageAnswerCountsAsRead) {
    transport.atr = pcsc_storage::StorageCardAtr(pcsc_storage::kCardUltralight);
    transport.Play(Selected());
    transport.Play({S("FF B0 00 13 10", "01 02 03 04 90 00"), S("FF B0 00 28 10", "64 00")});
    transport.Play(kBasicProbe);
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0;
    uint8_t length = 0;
    ASSERT_EQ(reader.CardSelect(uid, &sak, &length), BRISKOLT_OK);
    EXPECT_EQ(reader.SelectedFamily(), card::Family::UltralightEv1_11);
    ExpectScriptPlayed();
}

// The card taken away during the probe: Select fails, and holds no card.
TEST_F(PcscReaderTest, ACardLostDuringThePageProbeIsNoSelection) {
    transport.atr = pcsc_storage::StorageCardAtr(pcsc_storage::kCardUltralight);
    transport.Play(Selected());
    transport.Play({S("FF B0 00 13 10", kPage), S("FF B0 00 28 10", "", pcsc::PcscResult::CardRemoved)});
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0;
    uint8_t length = 0;
    EXPECT_EQ(reader.CardSelect(uid, &sak, &length), BRISKOLT_PCSC_CARD_REMOVED);
    uint8_t out[16] = {};
    EXPECT_NE(reader.CardRead(4, out, &length), BRISKOLT_OK);
    ExpectScriptPlayed();
}

}  // namespace
}  // namespace pcsc_test
