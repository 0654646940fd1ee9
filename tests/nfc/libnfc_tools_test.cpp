// libnfc's own tools against the virtual reader's PN532 on a pty: nfc-list
// sees the card with its identity, and nfc-mfclassic reads a Classic card's
// whole memory. The tools exit 0 on most failures, so their output is what
// is checked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "sim/model/card_factory.h"
#include "sim/model/classic_card.h"
#include "tests/nfc/virtual_pn532.h"

namespace nfc_test {
namespace {

// The tool's stdout and stderr together.
std::string RunTool(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n = 0;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            output.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    return output;
}

// nfc-list's way of writing bytes: lower-case pairs, each followed by two spaces.
std::string Spaced(std::initializer_list<uint8_t> bytes) {
    std::string text;
    char piece[8];
    for (const uint8_t b : bytes) {
        std::snprintf(piece, sizeof piece, "%02x  ", b);
        text += piece;
    }
    return text;
}

std::string Spaced(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t b : bytes) {
        text += Spaced({b});
    }
    return text;
}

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

INSTANTIATE_TEST_SUITE_P(Cards, NfcList,
                         ::testing::Values(sim::CardKind::Classic1K, sim::CardKind::Classic4K,
                                           sim::CardKind::Ultralight, sim::CardKind::Dual),
                         [](const auto& info) { return std::string(sim::CardKindName(info.param)); });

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

INSTANTIATE_TEST_SUITE_P(Cards, NfcMfclassic, ::testing::Values(sim::CardKind::Classic1K, sim::CardKind::Classic4K),
                         [](const auto& info) { return std::string(sim::CardKindName(info.param)); });

}  // namespace
}  // namespace nfc_test
