// SPDX-License-Identifier: Apache-2.0
// EEPROM Read and Write against the recording reader.
#include <string>
#include <vector>

#include "tests/console/command_fixture.h"

namespace testing_support {
namespace {

namespace ids = console::ids;
using EepromTest = CommandTest;

TEST_F(EepromTest, BothCommandsSendTheAddressesLow16Bits) {
    struct Case {
        const char* address;
        int64_t sent;
    };
    const Case cases[] = {{"7", 7}, {"65535", 65535}, {"65536", 0}, {"65537", 1}, {"-1", 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Type(ids::kEepromAddressEdit, c.address);
        console.OnBnClickedEepromRead();
        console.OnBnClickedEepromWrite();
        EXPECT_EQ(reader.Last("EepromRead").args.at(0), c.sent);
        EXPECT_EQ(reader.Last("EepromWrite").args.at(0), c.sent);
    }
}

TEST_F(EepromTest, ReadPutsTheTextUpToTheFirstZeroIntoTheFieldAndPushesEverything) {
    struct Case {
        const char* length;
        std::vector<uint8_t> stored;
        std::string text;
    };
    const Case cases[] = {
        {"0", {}, ""},
        {"5", Bytes({'a', 'b', 0, 'c', 'd'}), "ab"},
        {"19", std::vector<uint8_t>(19, 'x'), std::string(19, 'x')},
        // A library that fills the whole buffer: the text stops at its end.
        {"19", std::vector<uint8_t>(20, 'y'), std::string(20, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reader.eepromData = c.stored;
        Type(ids::kEepromLengthEdit, c.length);
        Type(ids::kEepromDataEdit, "old text");
        Type(ids::kEepromAddressEdit, "007");
        console.OnBnClickedEepromRead();
        EXPECT_EQ(reader.Last("EepromRead").args, (std::vector<int64_t>{7, std::stoll(c.length)}));
        EXPECT_EQ(console.Record().m_strEepromData, c.text);
        EXPECT_EQ(form.texts[ids::kEepromDataEdit], c.text);
        EXPECT_EQ(form.texts[ids::kEepromAddressEdit], "7");  // the whole record was pushed
    }
    EXPECT_TRUE(form.reports.empty());
}

TEST_F(EepromTest, ReadLongerThanTheBufferAllowsIsRefusedWithoutCallingTheReader) {
    for (const char* length : {"20", "255"}) {
        Type(ids::kEepromLengthEdit, length);
        Type(ids::kEepromDataEdit, "kept");
        Type(ids::kEepromAddressEdit, "007");
        form.reports.clear();
        console.OnBnClickedEepromRead();
        EXPECT_EQ(form.reports, std::vector<std::string>{"Read Length must be between 0 and 19."});
        EXPECT_EQ(form.reportIcons.back(), console::ReportIcon::Warning);
        EXPECT_EQ(form.texts[ids::kEepromAddressEdit], "007");  // nothing pushed
        EXPECT_EQ(console.Record().m_strEepromData, "kept");
    }
    EXPECT_TRUE(reader.calls.empty());
}

TEST_F(EepromTest, FailedReadShowsTheStatusAndLeavesTheFieldAlone) {
    reader.statuses["EepromRead"] = {0x11};
    reader.eepromData = Bytes({'z'});
    Type(ids::kEepromDataEdit, "typed");
    Type(ids::kEepromAddressEdit, "007");
    console.OnBnClickedEepromRead();
    EXPECT_EQ(form.reports, std::vector<std::string>{"Status: 11"});
    EXPECT_EQ(console.Record().m_strEepromData, "typed");
    EXPECT_EQ(form.texts[ids::kEepromAddressEdit], "007");
}

TEST_F(EepromTest, WriteSendsTheTextsBytesWithItsOwnLength) {
    for (const std::string text : {"", "hello", "01234567890123456789"}) {
        SCOPED_TRACE(text);
        Type(ids::kEepromDataEdit, text);
        Type(ids::kEepromAddressEdit, "3");
        form.reports.clear();
        console.OnBnClickedEepromWrite();
        const auto& call = reader.Last("EepromWrite");
        EXPECT_EQ(call.args, (std::vector<int64_t>{3, static_cast<int64_t>(text.size())}));
        EXPECT_EQ(call.bytes, std::vector<uint8_t>(text.begin(), text.end()));
        EXPECT_EQ(form.reports, std::vector<std::string>{"Write Successfully"});
    }
}

TEST_F(EepromTest, WriteAfterReadStoresWhatReadPutInTheField) {
    reader.eepromData = Bytes({'o', 'k', 0, 'x'});
    Type(ids::kEepromLengthEdit, "4");
    console.OnBnClickedEepromRead();
    console.OnBnClickedEepromWrite();
    const auto& call = reader.Last("EepromWrite");
    EXPECT_EQ(call.args.at(1), 2);
    EXPECT_EQ(call.bytes, Bytes({'o', 'k'}));
}

TEST_F(EepromTest, FailedWriteShowsOnlyTheStatus) {
    reader.statuses["EepromWrite"] = {0x1A3};
    Type(ids::kEepromDataEdit, "data");
    console.OnBnClickedEepromWrite();
    EXPECT_EQ(form.reports, std::vector<std::string>{"Status: 1A3"});
    EXPECT_EQ(console.Record().m_strEepromData, "data");
}

}  // namespace
}  // namespace testing_support
