// pcsc-tools, made for real PC/SC readers, against the virtual reader in a
// private pcscd: pcsc_scan sees the card with its ATR (or the empty
// reader), and scriptor talks to each card kind, an ISO/IEC 7816-4 case 3
// command getting no response data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/model/card_factory.h"
#include "tests/nfc/tool_output.h"
#include "tests/pcsc_support/pcsc_fixture.h"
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
                         ::testing::Values(Kind{"classic1k", sim::CardKind::Classic1K},
                                           Kind{"classic4k", sim::CardKind::Classic4K},
                                           Kind{"ultralight", sim::CardKind::Ultralight},
                                           Kind{"dual", sim::CardKind::Dual}),
                         [](const auto& info) { return std::string(info.param.name); });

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
