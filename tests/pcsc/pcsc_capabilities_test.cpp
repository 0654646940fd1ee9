// SPDX-License-Identifier: Apache-2.0
// What the PC/SC library declares over a scripted transport: before a card
// is connected its value step depends on the reader; once the reader is
// known, the declaration says whether it has a value command. And the
// family of the card it selected, as the core keeps it.
#include <gtest/gtest.h>

#include <string>

#include "reader/capabilities.h"
#include "reader/reader_status.h"
#include "tests/pcsc/pcsc_reader_fixture.h"

namespace pcsc_test {
namespace {

using reader::Offer;

std::optional<reader::Capabilities> Declared(pcsc::PcscReader& reader) { return reader.DeclaredCapabilities(); }

struct Case {
    const char* name;
    ReaderKind reader;
    CardKind card;
    Offer valueStep;  // once the card is connected
    const char* family;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PcscCapabilitiesTest : public PcscReaderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PcscCapabilitiesTest, ValueStepIsKnownOnceTheReaderIs) {
    const Case& c = GetParam();
    const auto before = Declared(reader);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(*before, (reader::Capabilities{.firmwareVersion = Offer::kYes, .beep = Offer::kByReader,
                                             .led = Offer::kByReader, .eeprom = Offer::kNo,
                                             .valueStep = Offer::kByReader}));
    EXPECT_FALSE(reader.SelectedCard().has_value());

    ASSERT_EQ(Select(c.reader, c.card), BRISKOLT_OK);
    const auto after = Declared(reader);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->valueStep, c.valueStep);
    EXPECT_EQ(after->eeprom, Offer::kNo);
    ASSERT_TRUE(reader.SelectedCard().has_value());
    EXPECT_EQ(reader.SelectedCard()->type.name, c.family);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PcscCapabilitiesTest,
    ::testing::Values(Case{"vendor_classic1k", ReaderKind::Vendor, CardKind::Classic1K, Offer::kYes, "MIFARE Classic 1K"},
                      Case{"direct_ultralight", ReaderKind::Direct, CardKind::Ultralight, Offer::kYes,
                           "MIFARE Ultralight"},
                      Case{"basic_classic4k", ReaderKind::Basic, CardKind::Classic4K, Offer::kNo, "MIFARE Classic 4K"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcsc_test
