// SPDX-License-Identifier: Apache-2.0
// Tools written for real PN53x hardware against the virtual reader's PN532
// on a pty: nfc-poll, nfc-anticol, pn53x-diagnose, nfc-mfultralight,
// nfc-mfsetuid and pn53x-tamashell (Debian's libnfc-examples and
// libnfc-pn53x-examples), and libnfc's own presence check. The tools exit 0
// on most failures, so their output is what is checked.
#include <gtest/gtest.h>
#include <nfc/nfc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "sim/model/card.h"
#include "sim/model/card_factory.h"
#include "sim/model/type2_card.h"
#include "tests/nfc/tool_output.h"
#include "tests/nfc/virtual_pn532.h"

namespace nfc_test {
namespace {

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// A temporary directory for one test's files.
class ToolFiles {
public:
    ToolFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-pn532-tools-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            directory_ = pattern;
        }
    }
    ~ToolFiles() { std::filesystem::remove_all(directory_); }
    ToolFiles(const ToolFiles&) = delete;
    ToolFiles& operator=(const ToolFiles&) = delete;

    std::string Path(const std::string& name) const { return (directory_ / name).string(); }
    void Save(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Load(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path directory_;
};

struct Card {
    const char* name;
    sim::CardKind kind;
    std::vector<std::string> options;  // --uid
    std::vector<uint8_t> uid;          // empty: the kind's own

    friend void PrintTo(const Card& card, std::ostream* os) { *os << card.name; }
};

const Card kCards[] = {
    {"classic1k", sim::CardKind{"classic1k"}, {}, {}},
    {"classic4k", sim::CardKind{"classic4k"}, {}, {}},
    {"ultralight", sim::CardKind{"ultralight"}, {}, {}},
    {"dual", sim::CardKind{"dual"}, {}, {}},
    {"ultralight_c", sim::CardKind{"ultralight-c"}, {}, {}},
    {"ultralight_ev1_11", sim::CardKind{"ultralight-ev1-11"}, {}, {}},
    {"ultralight_ev1_21", sim::CardKind{"ultralight-ev1-21"}, {}, {}},
    {"ntag213", sim::CardKind{"ntag213"}, {}, {}},
    {"ntag215", sim::CardKind{"ntag215"}, {}, {}},
    {"ntag216", sim::CardKind{"ntag216"}, {}, {}},
    {"classic1k_triple_size_uid", sim::CardKind{"classic1k"}, {"--uid", "04112233445566771234"},
     {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x12, 0x34}},
};

class PN532Tools : public ::testing::TestWithParam<Card> {
protected:
    VirtualPn532 pn532{std::string(sim::CardKindName(GetParam().kind)), GetParam().options};
    std::unique_ptr<sim::Card> card =
        GetParam().uid.empty() ? sim::MakeCard(GetParam().kind) : sim::MakeCard(GetParam().kind, GetParam().uid);
};

// nfc-poll (InAutoPoll) finds the card, then waits for it to leave: the
// presence check keeps finding it until the tool is stopped.
TEST_P(PN532Tools, NfcPollFindsTheCardAndSeesItStay) {
    const std::string output = RunTool("timeout 1 nfc-poll");
    EXPECT_TRUE(Has(output, "UID (NFCID1): " + Spaced(card->Identity().uid))) << output;
    EXPECT_TRUE(Has(output, "SAK (SEL_RES): " + Spaced({card->Identity().sak}))) << output;
    EXPECT_TRUE(Has(output, "Waiting for card removing...")) << output;
    EXPECT_FALSE(Has(output, "done.")) << "the card left the field:\n" << output;
    EXPECT_FALSE(Has(output, "Error")) << output;
}

// nfc-anticol runs REQA, anticollision and select at every cascade level
// with raw frames, CRC off, and checks each BCC and cascade tag itself.
TEST_P(PN532Tools, NfcAnticolSeesTheCardsOwnUidAndSak) {
    const std::string output = RunTool("nfc-anticol");
    std::string uid;
    char piece[4];
    for (const uint8_t b : card->Identity().uid) {
        std::snprintf(piece, sizeof piece, "%02x", b);
        uid += piece;
    }
    char atqa[16];
    char sak[16];
    std::snprintf(atqa, sizeof atqa, "ATQA: %04x", card->Identity().atqa);
    std::snprintf(sak, sizeof sak, " SAK: %02x", card->Identity().sak);
    EXPECT_TRUE(Has(output, " UID: " + uid + "\n")) << output;
    EXPECT_TRUE(Has(output, atqa)) << output;
    EXPECT_TRUE(Has(output, sak)) << output;
    EXPECT_FALSE(Has(output, "WARNING")) << output;
}

// libnfc's presence check: an R(NAK) to an ISO/IEC 14443-4 target, a
// select by UID for a Classic, a READ for an Ultralight.
TEST_P(PN532Tools, LibnfcPresenceCheckFindsTheSelectedCard) {
    nfc_context* context = nullptr;
    nfc_init(&context);
    ASSERT_NE(context, nullptr);
    nfc_device* device = nfc_open(context, nullptr);
    ASSERT_NE(device, nullptr);
    ASSERT_GE(nfc_initiator_init(device), 0);
    nfc_target target{};
    EXPECT_EQ(nfc_initiator_select_passive_target(device, {NMT_ISO14443A, NBR_106}, nullptr, 0, &target), 1);
    EXPECT_EQ(nfc_initiator_target_is_present(device, &target), NFC_SUCCESS) << nfc_strerror(device);
    EXPECT_EQ(nfc_initiator_target_is_present(device, nullptr), NFC_SUCCESS) << nfc_strerror(device);
    nfc_close(device);
    nfc_exit(context);
}

INSTANTIATE_TEST_SUITE_P(Cards, PN532Tools, ::testing::ValuesIn(kCards),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pn53xDiagnose, EveryTestIsOk) {
    VirtualPn532 pn532("dual");
    const std::string output = RunTool("pn53x-diagnose");
    for (const char* line : {"Communication line test: OK", "ROM test: OK", "RAM test: OK"}) {
        EXPECT_TRUE(Has(output, line)) << line << "\n" << output;
    }
    EXPECT_FALSE(Has(output, "Failed")) << output;
}

TEST(NfcPoll, FindsNothingInAnEmptyField) {
    VirtualPn532 pn532("none");
    EXPECT_TRUE(Has(RunTool("timeout 5 nfc-poll"), "No target found."));
}

// Read the card, change the user pages in the dump, write it back (no to
// every question: OTP, lock bytes and UID stay), read again.
TEST(NfcMfultralight, ReadsAndWritesTheUserPages) {
    VirtualPn532 pn532("ultralight");
    ToolFiles files;
    std::string output = RunTool("nfc-mfultralight r " + files.Path("dump.mfd"));
    ASSERT_TRUE(Has(output, "Done, 16 of 16 pages read (0 pages failed).")) << output;
    std::string dump = files.Load("dump.mfd");
    ASSERT_GE(dump.size(), 64u);
    EXPECT_EQ(dump.substr(0, 12), std::string("\x04\x2F\x6A\xC9\x81\xC5\x3D\x90\xE9\x48\x00\x00", 12));
    for (size_t i = 16; i < 64; ++i) {
        dump[i] = static_cast<char>(i);
    }
    files.Save("new.mfd", dump);
    files.Save("answers", "n\nn\nn\n");
    output = RunTool("nfc-mfultralight w " + files.Path("new.mfd") + " < " + files.Path("answers"));
    EXPECT_TRUE(Has(output, "Done, 12 of 16 pages written (4 pages skipped, 0 pages failed).")) << output;
    output = RunTool("nfc-mfultralight r " + files.Path("again.mfd"));
    ASSERT_TRUE(Has(output, "Done, 16 of 16 pages read (0 pages failed).")) << output;
    EXPECT_EQ(files.Load("again.mfd").substr(0, 64), dump.substr(0, 64));
}

// nfc-mfultralight sizes a card from GET_VERSION's storage byte (no answer:
// a plain Ultralight's 16 pages), reads every page, and writes back every
// page but the UID, lock, OTP/CC and dynamic lock pages when told no to
// each question. The user pages come back as written.
struct Type2ToolCard {
    const char* name;
    const char* kind;
    int pages;      // as the datasheet has them
    int userLast;   // the last user page
    int skipped;    // pages 0-3, and the dynamic lock page where there is one
};

class NfcMfultralightOnType2 : public ::testing::TestWithParam<Type2ToolCard> {};

TEST_P(NfcMfultralightOnType2, ReadsEveryPageAndWritesTheUserPages) {
    const Type2ToolCard& c = GetParam();
    VirtualPn532 pn532(c.kind);
    const auto card = sim::MakeCard(sim::CardKind{c.kind});
    ToolFiles files;
    const std::string pages = std::to_string(c.pages);
    std::string output = RunTool("nfc-mfultralight r " + files.Path("dump.mfd"));
    ASSERT_TRUE(Has(output, "Done, " + pages + " of " + pages + " pages read (0 pages failed).")) << output;
    std::string dump = files.Load("dump.mfd");
    ASSERT_GE(dump.size(), static_cast<size_t>(c.pages) * 4);
    EXPECT_EQ(card->Pages()->PageCount(), c.pages);
    const auto& fresh = dynamic_cast<const sim::Type2Card&>(*card);
    for (int page = 0; page < 4; ++page) {  // UID, check bytes, lock bytes, CC or OTP as delivered
        const auto& bytes = fresh.RawPage(page);
        EXPECT_EQ(dump.substr(static_cast<size_t>(page) * 4, 4), std::string(bytes.begin(), bytes.end()))
            << "page " << page;
    }
    for (int page = 4; page <= c.userLast; ++page) {
        for (int i = 0; i < 4; ++i) {
            dump[static_cast<size_t>(page) * 4 + static_cast<size_t>(i)] = static_cast<char>(page + i);
        }
    }
    files.Save("new.mfd", dump);
    files.Save("answers", "n\nn\nn\nn\n");
    output = RunTool("nfc-mfultralight w " + files.Path("new.mfd") + " < " + files.Path("answers"));
    EXPECT_TRUE(Has(output, "Done, " + std::to_string(c.pages - c.skipped) + " of " + pages + " pages written (" +
                                std::to_string(c.skipped) + " pages skipped, 0 pages failed)."))
        << output;
    output = RunTool("nfc-mfultralight r " + files.Path("again.mfd"));
    ASSERT_TRUE(Has(output, "Done, " + pages + " of " + pages + " pages read (0 pages failed).")) << output;
    const size_t user = static_cast<size_t>(c.userLast - 3) * 4;
    EXPECT_EQ(files.Load("again.mfd").substr(16, user), dump.substr(16, user));
}

// Memory maps: NTAG213/215/216 Rev 3.2 section 8.5; MF0ULX1 Rev 3.3 section 8.5.
const Type2ToolCard kType2ToolCards[] = {
    {"ntag213", "ntag213", 45, 0x27, 5},
    {"ntag215", "ntag215", 135, 0x81, 5},
    {"ntag216", "ntag216", 231, 0xE1, 5},
    {"ultralight_ev1_11", "ultralight-ev1-11", 20, 0x0F, 4},
    {"ultralight_ev1_21", "ultralight-ev1-21", 41, 0x23, 5},
};

INSTANTIATE_TEST_SUITE_P(Cards, NfcMfultralightOnType2, ::testing::ValuesIn(kType2ToolCards),
                         [](const auto& info) { return std::string(info.param.name); });

// An NTAG213 whose pages from 4 on need the password for reads too (PWD
// and PACK set, ACCESS.PROT, then AUTH0 = 04, written through
// pn53x-tamashell): without --pw only the first READ answers; with it the
// tool authenticates, prints the PACK and reads every page.
TEST(NfcMfultralight, ReadsAProtectedNtagOnlyWithThePassword) {
    VirtualPn532 pn532("ntag213");
    ToolFiles files;
    files.Save("protect", "4A 01 00\n40 01 A2 2B 12 34 56 78\n40 01 A2 2C AB CD 00 00\n"
                          "40 01 A2 2A 80 00 00 00\n40 01 A2 29 04 00 00 04\n");
    std::string output = RunTool("pn53x-tamashell " + files.Path("protect"));
    // Each WRITE answered with InDataExchange's status 00, none with 01 (no answer: a NAK).
    EXPECT_FALSE(Has(output, "Rx: 01  \n")) << output;
    output = RunTool("nfc-mfultralight r " + files.Path("without.mfd"));
    EXPECT_TRUE(Has(output, "Done, 4 of 45 pages read (41 pages failed).")) << output;
    output = RunTool("nfc-mfultralight r " + files.Path("with.mfd") + " --pw 12345678");
    EXPECT_TRUE(Has(output, "Success - PACK: abcd")) << output;
    EXPECT_TRUE(Has(output, "Done, 45 of 45 pages read (0 pages failed).")) << output;
}

// libfreefare's tool tells an Ultralight C by its answer to 1A 00 and
// authenticates with the default key (the datasheet's "BREAKMEIFYOUCAN!"
// pages); a plain Ultralight stays silent to 1A and is no Ultralight C.
TEST(MifareUltralightInfo, AuthenticatesTheUltralightCWithTheDefaultKey) {
    {
        VirtualPn532 pn532("ultralight-c");
        const std::string output = RunTool("timeout 20 mifare-ultralight-info");
        EXPECT_TRUE(Has(output, "Tag with UID 04c0013c4d5e85 is a Mifare UltraLightC")) << output;
        EXPECT_TRUE(Has(output, "Authentication with default key: success")) << output;
    }
    {
        VirtualPn532 pn532("ultralight");
        const std::string output = RunTool("timeout 20 mifare-ultralight-info");
        EXPECT_TRUE(Has(output, "is a Mifare UltraLight\n")) << output;
        EXPECT_FALSE(Has(output, "UltraLightC")) << output;
    }
}

// A genuine card has no backdoor: the unlock command (40, 7 bits, after
// HLTA) goes unanswered, the write to block 0 with it, and the UID stays.
TEST(NfcMfsetuid, IsRefusedByAGenuineCard) {
    VirtualPn532 pn532("classic1k");
    const std::string output = RunTool("nfc-mfsetuid 01020304");
    EXPECT_TRUE(Has(output, "Unlock command [1/2]: failed / not acknowledged.")) << output;
    EXPECT_TRUE(Has(RunTool("nfc-list"), "UID (NFCID1): " + Spaced({0x3A, 0x51, 0x7C, 0x92})));
}

// pn53x-tamashell sends each line as a PN53x frame and prints the answer.
struct TamaScript {
    const char* name;
    const char* card;
    std::vector<std::pair<const char*, std::vector<uint8_t>>> steps;  // frame, answer after D5 CMD+1

    friend void PrintTo(const TamaScript& script, std::ostream* os) { *os << script.name; }
};

const TamaScript kTamaScripts[] = {
    {"DeselectedClassicIsListedAgain", "classic1k", {
        {"4A 01 00", {0x01, 0x01, 0x00, 0x04, 0x08, 0x04, 0x3A, 0x51, 0x7C, 0x92}},
        {"44 01", {0x00}},
        {"4A 01 00", {0x01, 0x01, 0x00, 0x04, 0x08, 0x04, 0x3A, 0x51, 0x7C, 0x92}},
        {"4A 01 00 3A 51 7C 92", {0x01, 0x01, 0x00, 0x04, 0x08, 0x04, 0x3A, 0x51, 0x7C, 0x92}},
        {"04", {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}},
    }},
    {"RawActivationWithTheCrcOff", "classic1k", {
        {"08 63 02 00 63 03 00 63 3D 07", {}},
        {"42 26", {0x00, 0x04, 0x00}},
        {"08 63 3D 00", {}},
        {"42 93 20", {0x00, 0x3A, 0x51, 0x7C, 0x92, 0x85}},
        {"42 93 70 3A 51 7C 92 85 7B 54", {0x00, 0x08, 0xB6, 0xDD}},
    }},
    {"PresenceOfAnIso14443_4Card", "dual", {
        {"4A 01 00", {0x01, 0x01, 0x00, 0x04, 0x28, 0x04, 0x5C, 0x73, 0x9E, 0xB4, 0x0D, 0x78, 0x80, 0x81, 0x02, 0x54,
                      0x45, 0x4C, 0x56, 0x4F, 0x52, 0x49, 0x4E}},
        {"42 B2", {0x00, 0xA3}},
        {"00 06", {0x00}},  // Diagnose: the card answers the chip's presence check
        {"44 01", {0x00}},
        {"04", {0x00, 0x00, 0x00, 0x00}},  // no target selected any more
    }},
};

class Pn53xTamashell : public ::testing::TestWithParam<TamaScript> {};

TEST_P(Pn53xTamashell, AnswersEachFrame) {
    VirtualPn532 pn532(GetParam().card);
    ToolFiles files;
    std::string script;
    for (const auto& [frame, answer] : GetParam().steps) {
        script += std::string(frame) + "\n";
    }
    files.Save("script", script);
    const std::string output = RunTool("pn53x-tamashell " + files.Path("script"));
    size_t at = 0;
    for (const auto& [frame, answer] : GetParam().steps) {
        const std::string line = "Rx: " + Spaced(answer) + "\n";
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << frame << ": missing, in order: " << line << output;
        at = found + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Pn53xTamashell, ::testing::ValuesIn(kTamaScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nfc_test
