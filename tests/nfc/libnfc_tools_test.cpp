// SPDX-License-Identifier: Apache-2.0
// libnfc's own tools against the virtual reader's PN532 on a pty: nfc-list
// sees the card with its identity, and nfc-mfclassic reads a Classic card's
// whole memory. The tools exit 0 on most failures, so their output is what
// is checked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "sim/model/card_factory.h"
#include "card/card_kinds.h"
#include "sim/model/classic_card.h"
#include "tests/nfc/tool_output.h"
#include "tests/nfc/virtual_pn532.h"

namespace nfc_test {
namespace {

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

class NfcList : public ::testing::TestWithParam<sim::CardKind> {};

TEST_P(NfcList, ShowsTheSimulatedCardsIdentity) {
    VirtualPn532 pn532(std::string(sim::CardKindName(GetParam())));
    const auto card = sim::MakeCard(GetParam());
    const sim::CardIdentity& id = card->Identity();
    const std::string output = RunTool("nfc-list");
    EXPECT_NE(output.find("1 ISO14443A passive target(s) found"), std::string::npos) << output;
    EXPECT_NE(output.find("ATQA (SENS_RES): " + Spaced({static_cast<uint8_t>(id.atqa >> 8),
                                                          static_cast<uint8_t>(id.atqa & 0xFF)})),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("UID (NFCID1): " + Spaced(id.uid)), std::string::npos) << output;
    EXPECT_NE(output.find("SAK (SEL_RES): " + Spaced({id.sak})), std::string::npos) << output;
}

// Every kind of the registry that puts a card in the field.
std::vector<sim::CardKind> KindsWithACard() {
    std::vector<sim::CardKind> kinds;
    for (const auto& kind : card::CardKinds()) {
        if (kind.model != card::CardModel::None) {
            kinds.emplace_back(kind.name);
        }
    }
    return kinds;
}

std::string TestName(sim::CardKind kind) {
    std::string name(kind.Name());
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cards, NfcList, ::testing::ValuesIn(KindsWithACard()),
                         [](const auto& info) { return TestName(info.param); });

class NfcMfclassic : public ::testing::TestWithParam<sim::CardKind> {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-mfclassic-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // The card's memory as the model stores it (keys included).
    static std::string Image(sim::CardKind kind) {
        const auto card = sim::MakeCard(kind);
        const auto& classic = dynamic_cast<const sim::ClassicCard&>(*card);
        std::string image;
        for (int block = 0; block < classic.Layout().BlockCount(); ++block) {
            const auto& bytes = classic.RawBlock(block);
            image.append(bytes.begin(), bytes.end());
        }
        return image;
    }
    std::string Path(const std::string& name) const { return (directory_ / name).string(); }
    static void Save(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path directory_;
};

// With the card's own keys as its key file, the tool's dump is the memory
// byte for byte: data blocks as read, trailers with the keys it used.
TEST_P(NfcMfclassic, ReadsADumpIdenticalToTheCardsMemory) {
    VirtualPn532 pn532(std::string(sim::CardKindName(GetParam())));
    const std::string image = Image(GetParam());
    Save(Path("keys.mfd"), image);
    const std::string output = RunTool("nfc-mfclassic r a u " + Path("dump.mfd") + " " + Path("keys.mfd"));
    const std::string blocks = std::to_string(image.size() / 16);
    EXPECT_NE(output.find("Done, " + blocks + " of " + blocks + " blocks read."), std::string::npos) << output;
    EXPECT_EQ(Load(Path("dump.mfd")), image);
}

TEST_P(NfcMfclassic, AWrongKeyIsAnAuthenticationError) {
    VirtualPn532 pn532(std::string(sim::CardKindName(GetParam())));
    std::string keys = Image(GetParam());
    for (size_t trailer = 0; trailer < keys.size(); trailer += 16) {
        keys[trailer] = '\x01';       // key A
        keys[trailer + 10] = '\x01';  // key B
    }
    Save(Path("keys.mfd"), keys);
    const std::string output = RunTool("nfc-mfclassic r a u " + Path("dump.mfd") + " " + Path("keys.mfd") + " f");
    EXPECT_NE(output.find("authentication failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("blocks read."), std::string::npos) << output;
}

// Key B as the datasheet has it: on the fresh card key B is readable, so it
// authenticates and then opens nothing (the tool fails on its first read
// after the authentication, not on the authentication);
// once every trailer makes key B a key (access bits 7F 07 88, written with
// key A through pn53x-tamashell), the tool reads the whole card with it.
TEST_P(NfcMfclassic, KeyBAuthenticatesAndReadsOnlyWhereItIsAKey) {
    VirtualPn532 pn532(std::string(sim::CardKindName(GetParam())));
    const auto card = sim::MakeCard(GetParam());
    const auto& layout = dynamic_cast<const sim::ClassicCard&>(*card).Layout();
    std::string keys = Image(GetParam());
    Save(Path("keys.mfd"), keys);
    std::string output = RunTool("nfc-mfclassic r b u " + Path("dump.mfd") + " " + Path("keys.mfd"));
    // The 1K's first read is the trailer; the 4K's tool reads block 0 first.
    EXPECT_TRUE(Has(output, "failed to read trailer block 0x3f") || Has(output, "unable to read block 0x00")) << output;
    EXPECT_FALSE(Has(output, "blocks read.")) << output;

    const auto& uid = card->Identity().uid;
    char uid4[16];
    std::snprintf(uid4, sizeof uid4, "%02X %02X %02X %02X", uid[0], uid[1], uid[2], uid[3]);
    const std::string uidText = uid4;
    std::string script = "4A 01 00\n";
    const std::string keyTrailer = "7F 07 88 69 B0 B1 B2 B3 B4 B5";
    char line[80];
    for (int block = 0; block < layout.BlockCount(); ++block) {
        if (!layout.IsTrailer(block)) {
            continue;
        }
        std::snprintf(line, sizeof line, "40 01 60 %02X FF FF FF FF FF FF ", block);
        script += line + uidText + "\n";
        std::snprintf(line, sizeof line, "40 01 A0 %02X FF FF FF FF FF FF ", block);
        script += line + keyTrailer + "\n";
        const char bytes[] = {'\x7F', '\x07', '\x88', '\x69', '\xB0', '\xB1', '\xB2', '\xB3', '\xB4', '\xB5'};
        keys.replace(static_cast<size_t>(block) * 16 + 6, sizeof bytes, bytes, sizeof bytes);
    }
    Save(Path("trailers"), script);
    output = RunTool("pn53x-tamashell " + Path("trailers"));
    EXPECT_FALSE(Has(output, "Rx: 14")) << output;
    Save(Path("keys.mfd"), keys);
    output = RunTool("nfc-mfclassic r b u " + Path("dump.mfd") + " " + Path("keys.mfd"));
    const std::string blocks = std::to_string(layout.BlockCount());
    EXPECT_TRUE(Has(output, "Done, " + blocks + " of " + blocks + " blocks read.")) << output;
    const std::string dump = Load(Path("dump.mfd"));
    ASSERT_EQ(dump.size(), keys.size());
    for (int block = 0; block < layout.BlockCount(); ++block) {
        const auto at = static_cast<size_t>(block) * 16;
        const size_t from = layout.IsTrailer(block) ? 6 : 0;  // key A never reads back
        EXPECT_EQ(dump.substr(at + from, 16 - from), keys.substr(at + from, 16 - from)) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, NfcMfclassic, ::testing::Values(sim::CardKind{"classic1k"}, sim::CardKind{"classic4k"}),
                         [](const auto& info) { return std::string(sim::CardKindName(info.param)); });

}  // namespace
}  // namespace nfc_test
