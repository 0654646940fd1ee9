// SPDX-License-Identifier: Apache-2.0
// Parsing what the reader hands over: ATRs, status words, settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pcsc/card_info.h"
#include "pcsc/pcsc_config.h"
#include "reader/reader_status.h"
#include "tests/pcsc/scripted_transport.h"
#include "pcsc/status_words.h"

namespace pcsc_test {
namespace {

TEST(PcscAtr, NamesStorageCardsAndIsoCardsAndRejectsMalformedOnes) {
    struct Case {
        const char* atr;
        bool valid;
        std::optional<uint8_t> sak;
        pcsc::Memory memory;
        int units;  // Classic sectors or Ultralight pages
    };
    const Case cases[] = {
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A", true, 0x08, pcsc::Memory::Classic, 16},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 02 00 00 00 00 69", true, 0x18, pcsc::Memory::Classic, 40},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 26 00 00 00 00 4D", true, 0x09, pcsc::Memory::Classic, 5},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 03 00 00 00 00 68", true, 0x00, pcsc::Memory::Ultralight, 16},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 3A 00 00 00 00 51", true, 0x00, pcsc::Memory::Ultralight, 48},
        {"3B 88 80 01 54 45 4C 56 4F 52 49 4E 0B", true, 0x20, pcsc::Memory::None, 0},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 99 00 00 00 00 F2", true, std::nullopt, pcsc::Memory::None, 0},  // a name no one gave
        // One vendor names a card it does not know FF <SAK>.
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 FF 28 00 00 00 00 BC", true, 0x28, pcsc::Memory::Classic, 16},
        {"3B 8F 80 01 80 4F 0C", false, {}, {}, 0},  // historical bytes past the end
        {"3B 80", false, {}, {}, 0},                 // TD1 announced, missing
        {"3B", false, {}, {}, 0},
        {"", false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const auto bytes = Bytes(c.atr);
        const auto parsed = pcsc::ParseContactlessAtr(bytes);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.atr;
        if (!parsed) {
            continue;
        }
        const pcsc::CardInfo info = pcsc::DescribeCard(*parsed, std::nullopt);
        EXPECT_EQ(info.sak, c.sak) << c.atr;
        EXPECT_EQ(info.type.memory, c.memory) << c.atr;
        if (info.type.memory == pcsc::Memory::Classic) {
            EXPECT_EQ(info.layout.SectorCount(), c.units) << c.atr;
        } else if (info.type.memory == pcsc::Memory::Ultralight) {
            EXPECT_EQ(info.type.ultralightPages, c.units) << c.atr;
        }
    }
}

TEST(PcscAtr, SakFromTheReaderOutranksTheAtr) {
    const auto parsed = pcsc::ParseContactlessAtr(Bytes("3B 88 80 01 54 45 4C 56 4F 52 49 4E 0B"));
    ASSERT_TRUE(parsed);
    const pcsc::CardInfo dual = pcsc::DescribeCard(*parsed, 0x28);
    EXPECT_EQ(dual.type.memory, pcsc::Memory::Classic);
    EXPECT_TRUE(dual.type.iso14443_4);
    EXPECT_EQ(dual.layout.SectorCount(), 16);
    const pcsc::CardInfo big = pcsc::DescribeCard(*parsed, 0x38);
    EXPECT_EQ(big.layout.SectorCount(), 40);
}

TEST(PcscStatusWords, MeaningDependsOnTheCommand) {
    using K = pcsc::CommandKind;
    struct Case {
        uint16_t sw;
        K kind;
        ReaderStatus expected;
    };
    const Case cases[] = {
        {0x9000, K::Read, BRISKOLT_OK},
        {0x6982, K::Read, BRISKOLT_NOT_AUTHENTICATED},
        {0x6382, K::Write, BRISKOLT_NOT_AUTHENTICATED},  // the 63 8x spelling
        {0x6982, K::Authenticate, BRISKOLT_AUTH_FAILED},
        // LOAD KEYS refused for the slot or structure this library chose:
        // the reader does not offer the login that way.
        {0x6982, K::LoadKeys, BRISKOLT_NOT_SUPPORTED},
        {0x6988, K::LoadKeys, BRISKOLT_NOT_SUPPORTED},
        {0x6300, K::LoadKeys, BRISKOLT_NOT_SUPPORTED},
        {0x6700, K::LoadKeys, BRISKOLT_BAD_ARGUMENT},
        // 63 00 is every failure on one vendor's readers: what failed is the command's.
        {0x6300, K::Authenticate, BRISKOLT_AUTH_FAILED},
        {0x6300, K::VendorValue, BRISKOLT_ACCESS_DENIED},
        {0x6300, K::GetData, BRISKOLT_NO_CARD},
        {0x6300, K::Vendor, BRISKOLT_NOT_SUPPORTED},
        {0x6400, K::Authenticate, BRISKOLT_AUTH_FAILED},  // the card fell silent
        {0x6984, K::Authenticate, BRISKOLT_AUTH_FAILED},
        {0x6986, K::Authenticate, BRISKOLT_AUTH_FAILED},
        {0x6986, K::Read, BRISKOLT_ACCESS_DENIED},
        {0x6A81, K::GetData, BRISKOLT_NOT_SUPPORTED},
        {0x6A00, K::Vendor, BRISKOLT_NOT_SUPPORTED},
        {0x6B00, K::Read, BRISKOLT_BAD_ARGUMENT},
        {0x6A82, K::Write, BRISKOLT_BAD_ARGUMENT},
        {0x6D00, K::Other, BRISKOLT_NOT_SUPPORTED},
        {0x6F00, K::Write, BRISKOLT_PCSC_STATUS_WORD},
        {0x6281, K::Read, BRISKOLT_PCSC_STATUS_WORD},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pcsc::DecodeStatusWord(c.sw, c.kind), c.expected) << std::hex << c.sw;
    }
}

TEST(PcscConfig, SettingsComeFromTheEnvironmentWithDefaults) {
    struct Case {
        const char* slot;
        const char* structure;
        uint8_t expectedSlot, expectedStructure;
        bool slotSet = false;  // chosen by hand: the reader's 69 88 teaches nothing
        bool byType = false;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0x00, 0x00},
        {"1", "nonvolatile", 0x01, 0x20, true},
        {"0", nullptr, 0x00, 0x00, true},
        {"0x20", "volatile", 0x20, 0x00, true},
        {"256", "0x20", 0x00, 0x20},  // out of range: the default
        {"x", "nonsense", 0x00, 0x00},
        {"type", nullptr, 0x00, 0x00, true, true},
    };
    for (const Case& c : cases) {
        c.slot ? setenv("BRISKOLT_PCSC_KEY_SLOT", c.slot, 1) : unsetenv("BRISKOLT_PCSC_KEY_SLOT");
        c.structure ? setenv("BRISKOLT_PCSC_KEY_STRUCTURE", c.structure, 1) : unsetenv("BRISKOLT_PCSC_KEY_STRUCTURE");
        const pcsc::PcscConfig config = pcsc::PcscConfigFromEnvironment();
        EXPECT_EQ(config.keySlot, c.expectedSlot) << (c.slot ? c.slot : "unset");
        EXPECT_EQ(config.keyStructure, c.expectedStructure) << (c.structure ? c.structure : "unset");
        EXPECT_EQ(config.keySlotSet, c.slotSet) << (c.slot ? c.slot : "unset");
        EXPECT_EQ(config.keyByType, c.byType) << (c.slot ? c.slot : "unset");
    }
    unsetenv("BRISKOLT_PCSC_KEY_SLOT");
    unsetenv("BRISKOLT_PCSC_KEY_STRUCTURE");
}

}  // namespace
}  // namespace pcsc_test
