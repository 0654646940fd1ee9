// SPDX-License-Identifier: Apache-2.0
// libfreefare's DESFire tools (Debian's libfreefare-bin), written for real
// cards on real PN53x readers, against the virtual reader's PN532 holding a
// simulated DESFire EV1: the version frames, key settings and free memory
// that mifare-desfire-info prints, and an NDEF message taken through
// format, create, write and read. The tools exit 0 on most failures, so
// their output (and the file read back) is what is checked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "sim/model/card_factory.h"
#include "tests/nfc/tool_output.h"
#include "tests/nfc/virtual_pn532.h"

namespace nfc_test {
namespace {

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

struct InfoCase {
    sim::CardKind kind;
    const char* storage;     // the storage-size line
    const char* freeMemory;  // a fresh card's free memory
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << sim::CardKindName(c.kind); }

class DesfireInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(DesfireInfo, PrintsTheVersionFramesKeySettingsAndFreeMemory) {
    const InfoCase& c = GetParam();
    VirtualPn532 pn532(std::string(sim::CardKindName(c.kind)));
    const std::string output = RunTool("mifare-desfire-info");
    EXPECT_TRUE(Has(output, "Version information for tag 04527b1ae24c80")) << output;
    EXPECT_TRUE(Has(output, "Batch number:             0x544c56524e")) << output;
    EXPECT_TRUE(Has(output, "Production date:          week 12, 2026")) << output;
    // Hardware 1.0 then software 1.4, both with the kind's storage size.
    const auto hardware = output.find("Hardware Information:");
    const auto software = output.find("Software Information:");
    ASSERT_NE(hardware, std::string::npos) << output;
    ASSERT_NE(software, std::string::npos) << output;
    const std::string hw = output.substr(hardware, software - hardware);
    const std::string sw = output.substr(software);
    EXPECT_TRUE(Has(hw, "Version:              1.0") && Has(hw, c.storage)) << hw;
    EXPECT_TRUE(Has(sw, "Version:              1.4") && Has(sw, c.storage)) << sw;
    EXPECT_TRUE(Has(output, "Master Key settings (0x0f):")) << output;
    EXPECT_TRUE(Has(output, "Master Key version: 0 (0x00)")) << output;
    EXPECT_TRUE(Has(output, std::string("Free memory: ") + c.freeMemory + " bytes")) << output;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DesfireInfo,
                         ::testing::Values(InfoCase{sim::CardKind{"desfire-ev1-2k"}, "0x16 (=2048 bytes)", "2336"},
                                           InfoCase{sim::CardKind{"desfire-ev1-4k"}, "0x18 (=4096 bytes)", "4864"},
                                           InfoCase{sim::CardKind{"desfire-ev1-8k"}, "0x1a (=8192 bytes)", "7936"}),
                         [](const auto& info) {
                             std::string name(sim::CardKindName(info.param.kind));
                             std::erase(name, '-');
                             return name;
                         });

class DesfireNdef : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-desfire-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::string Path(const std::string& name) const { return (directory_ / name).string(); }

    std::filesystem::path directory_;
};

// An NDEF text record longer than one frame, so that WriteData and ReadData
// chain with AF both ways.
std::string NdefMessage() {
    const std::string text =
        "\x02"
        "enA message longer than one DESFire frame of fifty-nine bytes, read back as written.";
    std::string record{'\xD1', '\x01', static_cast<char>(text.size()), 'T'};
    return record + text;
}

TEST_F(DesfireNdef, FormatCreateWriteAndReadBack) {
    VirtualPn532 pn532("desfire-ev1-4k");
    const std::string message = NdefMessage();
    std::ofstream(Path("in.ndef"), std::ios::binary) << message;

    std::string output = RunTool("mifare-desfire-format -y");
    EXPECT_TRUE(Has(output, "Found Mifare DESFire with UID 04527b1ae24c80")) << output;
    EXPECT_FALSE(Has(output, "failed")) << output;

    output = RunTool("mifare-desfire-create-ndef -y");
    EXPECT_TRUE(Has(output, "and software v1.4")) << output;
    EXPECT_FALSE(Has(output, "failed")) << output;

    output = RunTool("mifare-desfire-write-ndef -y -i " + Path("in.ndef"));
    EXPECT_TRUE(Has(output, "NDEF file is " + std::to_string(message.size() + 2) + " bytes long.")) << output;
    EXPECT_TRUE(Has(output, "Max NDEF size: 4096 bytes")) << output;
    EXPECT_FALSE(Has(output, "failed")) << output;

    output = RunTool("mifare-desfire-read-ndef -y -o " + Path("out.ndef"));
    EXPECT_TRUE(Has(output, "NDEF size: " + std::to_string(message.size()) + " bytes")) << output;
    std::ifstream in(Path("out.ndef"), std::ios::binary);
    const std::string readBack{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(readBack, message);

    // The NDEF application's files took their memory from the card.
    output = RunTool("mifare-desfire-info");
    EXPECT_TRUE(Has(output, "Free memory: 736 bytes")) << output;
}

// Without formatting first the card refuses a second NDEF application
// (the AID is taken): create-ndef reports the failure.
TEST_F(DesfireNdef, ASecondCreateFailsOnTheDuplicateApplication) {
    VirtualPn532 pn532("desfire-ev1-4k");
    EXPECT_FALSE(Has(RunTool("mifare-desfire-create-ndef -y"), "failed"));
    EXPECT_TRUE(Has(RunTool("mifare-desfire-create-ndef -y"), "failed"));
}

TEST(DesfireNfcList, ShowsAtqaSakAndAts) {
    VirtualPn532 pn532("desfire-ev1-8k");
    const std::string output = RunTool("nfc-list");
    EXPECT_TRUE(Has(output, "ATQA (SENS_RES): 03  44  ")) << output;
    EXPECT_TRUE(Has(output, "UID (NFCID1): 04  52  7b  1a  e2  4c  80  ")) << output;
    EXPECT_TRUE(Has(output, "SAK (SEL_RES): 20  ")) << output;
    EXPECT_TRUE(Has(output, "ATS: 75  77  81  02  80  ")) << output;
}

// The UID nfc-list printed, as libnfc spaces it: "UID (NFCID1): 04  52 ..."
// for a fixed UID, "UID (NFCID3): 08  ..." for a random one.
std::string ListedUid(const std::string& output) {
    const std::string label = "UID (NFCID";
    const auto at = output.find(label);
    if (at == std::string::npos) {
        return {};
    }
    const auto begin = output.find(": ", at) + 2;
    return output.substr(begin, output.find('\n', begin) - begin);
}

// libfreefare's random-UID tool on the delivered card (default DES key),
// then nfc-list: each run powers the field anew and meets a new 4-byte
// 08... ID with a single-size ATQA. Run again, the tool finds the random ID
// and reads the real UID back with GetCardUID after authenticating.
TEST(DesfireRandomUid, ConfigureRandomUidThenNfcListShowsANewIdAtEachActivation) {
    VirtualPn532 pn532("desfire-ev1-4k");
    ASSERT_EQ(ListedUid(RunTool("nfc-list")), Spaced({0x04, 0x52, 0x7b, 0x1a, 0xe2, 0x4c, 0x80}));
    const std::string configured = RunTool("mifare-desfire-ev1-configure-random-uid -y");
    EXPECT_TRUE(Has(configured, "Found Mifare DESFire with UID 04527b1ae24c80.")) << configured;
    EXPECT_FALSE(Has(configured, "mifare_desfire_")) << "a step failed:\n" << configured;
    std::string previous;
    for (int run = 0; run < 3; ++run) {
        const std::string output = RunTool("nfc-list");
        EXPECT_TRUE(Has(output, "ATQA (SENS_RES): 03  04  ")) << output;
        EXPECT_TRUE(Has(output, "SAK (SEL_RES): 20  ")) << output;
        const std::string uid = ListedUid(output);
        EXPECT_EQ(uid.size(), 16u) << "four bytes: " << output;
        EXPECT_EQ(uid.substr(0, 4), "08  ") << output;
        EXPECT_NE(uid, previous) << "a new ID at each activation";
        previous = uid;
    }
    const std::string again = RunTool("mifare-desfire-ev1-configure-random-uid -y");
    EXPECT_TRUE(Has(again, "Found Mifare DESFire with UID 08")) << again;
    EXPECT_TRUE(Has(again, "Old card UID: 04527b1ae24c80")) << again;
    EXPECT_TRUE(Has(RunTool("mifare-desfire-info"), "UID:                      0x00000000000000"))
        << "GetVersion hides the UID";
}

}  // namespace
}  // namespace nfc_test
