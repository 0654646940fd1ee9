// SPDX-License-Identifier: Apache-2.0
// pcsc-tools, made for real PC/SC readers, against the virtual reader in a
// private pcscd: pcsc_scan sees the card with its ATR (or the empty
// reader), and scriptor talks to each card kind (the pages of a Type 2
// card through READ BINARY), an ISO/IEC 7816-4 case 3
// command getting no response data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/model/card_factory.h"
#include "sim/model/type2_card.h"
#include "tests/nfc/tool_output.h"
#include "testbed/pcsc_fixture.h"
#include "tests/support/hex_bytes.h"
#include "vreader/engine/contactless_atr.h"

namespace vreader::test {
namespace {

using pcsc_support::PcscFixture;
using pcsc_support::PcscFixtureOptions;

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

std::string UpperHex(const std::vector<uint8_t>& bytes) { return testing_support::Hex(bytes); }

std::string Scriptor(const PcscFixture& fixture, const std::string& commands) {
    const auto file = std::filesystem::temp_directory_path() / ("vreader-tools-apdus." + std::to_string(getpid()));
    std::ofstream(file) << commands;
    const std::string output =
        nfc_test::RunTool("timeout 20 scriptor -r '" + fixture.ReaderName() + "' < " + file.string());
    std::filesystem::remove(file);
    return output;
}

struct Kind {
    const char* name;
    sim::CardKind kind;

    friend void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }
};

class PcscTools : public ::testing::TestWithParam<Kind> {};

TEST_P(PcscTools, PcscScanAndScriptorSeeTheCard) {
    PcscFixture fixture;
    PcscFixtureOptions options;
    options.card = GetParam().name;
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    const auto card = sim::MakeCard(GetParam().kind);

    const std::string scan = nfc_test::RunTool("timeout 10 pcsc_scan -c -n");
    EXPECT_TRUE(Has(scan, "Reader 0: " + fixture.ReaderName() + "\n")) << scan;
    EXPECT_TRUE(Has(scan, "Card state: Card inserted")) << scan;
    EXPECT_TRUE(Has(scan, "ATR: " + UpperHex(AtrFor(*card)) + "\n")) << scan;

    const std::string uid = UpperHex(card->Identity().uid);
    std::string output = Scriptor(fixture, "FF CA 00 00 00\n");
    EXPECT_TRUE(Has(output, "< " + uid + " 90 00 : Normal processing.")) << output;
    if (const auto* type2 = dynamic_cast<const sim::Type2Card*>(card.get())) {
        // READ BINARY of pages 0-3: UID, check and lock bytes, CC or OTP
        // as delivered.
        std::vector<uint8_t> first;
        for (int page = 0; page < 4; ++page) {
            first.insert(first.end(), type2->RawPage(page).begin(), type2->RawPage(page).end());
        }
        output = Scriptor(fixture, "FF B0 00 00 10\n");
        // scriptor prints 16 bytes a line, the status word on the next.
        EXPECT_TRUE(Has(output, "< " + UpperHex(first) + " \n90 00 : Normal processing.")) << output;
    }
    if (card->SpeaksIso14443_4()) {
        // SELECT of the application: case 3 (no Le) gets the status word
        // alone; case 4 gets the FCI.
        output = Scriptor(fixture,
                          "00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E\n"
                          "00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00\n");
        const size_t caseThree = output.find("< 90 00 : Normal processing.");
        EXPECT_NE(caseThree, std::string::npos) << output;
        EXPECT_NE(output.find("< 6F 0B 84 09 F0 54 45 4C 56 4F 52 49 4E 90 00", caseThree), std::string::npos)
            << output;
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, PcscTools,
                         ::testing::Values(Kind{"classic1k", sim::CardKind{"classic1k"}},
                                           Kind{"classic4k", sim::CardKind{"classic4k"}},
                                           Kind{"ultralight", sim::CardKind{"ultralight"}},
                                           Kind{"ultralight-c", sim::CardKind{"ultralight-c"}},
                                           Kind{"ultralight-ev1-11", sim::CardKind{"ultralight-ev1-11"}},
                                           Kind{"ultralight-ev1-21", sim::CardKind{"ultralight-ev1-21"}},
                                           Kind{"ntag213", sim::CardKind{"ntag213"}},
                                           Kind{"ntag215", sim::CardKind{"ntag215"}},
                                           Kind{"ntag216", sim::CardKind{"ntag216"}},
                                           Kind{"dual", sim::CardKind{"dual"}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A DESFire EV1 behind the virtual PC/SC reader: its ATR built from the
// ATS, and a session of wrapped commands through scriptor (version frames,
// an application with a plain file written and read back).
TEST(PcscToolsDesfire, ScriptorExchangesWrappedCommands) {
    PcscFixture fixture;
    PcscFixtureOptions options;
    options.card = "desfire-ev1-4k";
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    const std::string scan = nfc_test::RunTool("timeout 10 pcsc_scan -c -n");
    EXPECT_TRUE(Has(scan, "ATR: 3B 81 80 01 80 80\n")) << scan;

    const std::string output = Scriptor(fixture,
                                        "90 60 00 00 00\n"
                                        "90 AF 00 00 00\n"
                                        "90 AF 00 00 00\n"
                                        "90 CA 00 00 05 01 00 00 0F 01 00\n"
                                        "90 5A 00 00 03 01 00 00 00\n"
                                        "90 CD 00 00 07 01 00 EE EE 10 00 00 00\n"
                                        "90 3D 00 00 0B 01 00 00 00 04 00 00 DE AD BE EF 00\n"
                                        "90 BD 00 00 07 01 00 00 00 04 00 00 00\n"
                                        "90 BD 00 00 07 01 10 00 00 01 00 00 00\n");
    const auto step = [&](size_t from, const std::string& answer) {
        const size_t at = output.find("< " + answer, from);
        EXPECT_NE(at, std::string::npos) << answer << "\n" << output;
        return at == std::string::npos ? from : at + 1;
    };
    size_t at = step(0, "04 01 01 01 00 18 05 91 AF");
    at = step(at, "04 01 01 01 04 18 05 91 AF");
    at = step(at, "04 52 7B 1A E2 4C 80 54 4C 56 52 4E 12 26 91 00");
    at = step(at, "91 00");  // CreateApplication
    at = step(at, "91 00");  // SelectApplication
    at = step(at, "91 00");  // CreateStdDataFile
    at = step(at, "91 00");  // WriteData
    at = step(at, "DE AD BE EF 91 00");
    step(at, "91 BE");  // past the end of the file
}

// --card none: the reader is there and empty, as a real one with no card.
TEST(PcscToolsEmptyReader, PcscScanSeesNoCard) {
    PcscFixture fixture;
    PcscFixtureOptions options;
    options.card = "none";
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    const std::string scan = nfc_test::RunTool("timeout 10 pcsc_scan -c -n");
    const size_t reader = scan.find("Reader 0: " + fixture.ReaderName() + "\n");
    ASSERT_NE(reader, std::string::npos) << scan;
    EXPECT_NE(scan.find("Card state: Card removed", reader), std::string::npos) << scan;
    EXPECT_FALSE(Has(scan, "Card inserted")) << scan;
}

}  // namespace
}  // namespace vreader::test
