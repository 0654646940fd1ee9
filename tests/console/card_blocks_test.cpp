// SPDX-License-Identifier: Apache-2.0
// Login, Change Key, Read and Write against the recording reader.
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/console/command_fixture.h"

namespace testing_support {
namespace {

namespace ids = console::ids;
using CardBlocksTest = CommandTest;

TEST_F(CardBlocksTest, LoginSendsSectorKeyTypeFromTheListPositionAndSixKeyBytes) {
    struct Case {
        int sector, keyTypeIndex;
        const char* key;
        int keyType;
        std::vector<uint8_t> keyBytes;
    };
    const Case cases[] = {
        {0, 0, "FF FF FF FF FF FF", 0xAA, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {15, 1, "A0 A1", 0xBB, Bytes({0xA0, 0xA1, 0, 0, 0, 0})},
        {3, -1, "01 02 03 04 05 06 07", 0xBB, Bytes({1, 2, 3, 4, 5, 6})},
        {2, 0, "", 0xAA, Bytes({}, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Choose(ids::kSectorList, c.sector);
        Choose(ids::kKeyTypeList, c.keyTypeIndex);
        Type(ids::kKeyEdit, c.key);
        console.OnBnClickedLogin();
        const auto& call = reader.Last("MifareLogin");
        EXPECT_EQ(call.args, (std::vector<int64_t>{c.sector, c.keyType}));
        EXPECT_EQ(call.bytes, c.keyBytes);
    }
}

TEST_F(CardBlocksTest, ChangeKeyUsesItsOwnSectorListAndIgnoresTheTypeList) {
    Choose(ids::kSectorList, 3);
    Choose(ids::kKeySectorList, 7);
    Type(ids::kNewKeyEdit, "11 22 33");
    for (int typeIndex : {0, -1}) {
        Choose(ids::kNewKeyTypeList, typeIndex);
        console.OnBnClickedChangeKey();
        const auto& call = reader.Last("MifareChangeKey");
        EXPECT_EQ(call.args, (std::vector<int64_t>{7}));
        EXPECT_EQ(call.bytes, Bytes({0x11, 0x22, 0x33, 0, 0, 0}));
    }
}

TEST_F(CardBlocksTest, ReadNumbersBlocksBySectorAndPagesByPosition) {
    struct Case {
        bool ultralight;
        int sector, index, number;
    };
    const Case cases[] = {
        {false, 2, 2, 10}, {false, 3, 3, 15}, {false, 15, 3, 63}, {false, 0, 0, 0},
        {true, 2, 2, 2},   {true, 15, 5, 5},  {true, 0, 15, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ultralight << " " << c.sector << " " << c.index);
        SelectCard(c.ultralight);
        Choose(ids::kSectorList, c.sector);
        Choose(ids::kReadBlockList, c.index);
        console.OnBnClickedRead();
        EXPECT_EQ(reader.Last("CardRead").args, (std::vector<int64_t>{c.number}));
    }
}

TEST_F(CardBlocksTest, WriteSendsNumberSixteenBytesAndTheTokenCount) {
    struct Case {
        bool ultralight;
        int sector, index;
        const char* text;
        int number, count;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {false, 1, 0, "00 01 02 03", 4, 4, Bytes({0, 1, 2, 3}, 16)},
        {true, 1, 0, "00 01 02 03", 4, 4, Bytes({0, 1, 2, 3}, 16)},
        {false, 2, 0, "AA", 8, 1, Bytes({0xAA}, 16)},
        {false, 15, 2, "AA", 62, 1, Bytes({0xAA}, 16)},
        {true, 15, 11, "AA", 15, 1, Bytes({0xAA}, 16)},
        {false, 0, 1, "", 1, 0, Bytes({}, 16)},
        {false, 0, 1, "G1 02", 1, 2, Bytes({0, 2}, 16)},
        {false, 0, 1, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14", 1, 16,
         Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SelectCard(c.ultralight);
        Choose(ids::kSectorList, c.sector);
        Choose(ids::kWriteBlockList, c.index);
        Type(ids::kWriteDataEdit, c.text);
        console.OnBnClickedWrite();
        const auto& call = reader.Last("CardWrite");
        EXPECT_EQ(call.args, (std::vector<int64_t>{c.number, c.count}));
        EXPECT_EQ(call.bytes, c.data);
    }
}

TEST_F(CardBlocksTest, CommandsChangeNeitherRecordNorForm) {
    Choose(ids::kSectorList, 2);
    Type(ids::kWriteDataEdit, "01 02");
    Type(ids::kEepromAddressEdit, "007");  // a push would show it as 7
    reader.statuses["CardRead"] = {5};
    for (auto handler : {&console::TelvorinConsole::OnBnClickedLogin, &console::TelvorinConsole::OnBnClickedRead,
                         &console::TelvorinConsole::OnBnClickedWrite,
                         &console::TelvorinConsole::OnBnClickedChangeKey}) {
        (console.*handler)();
    }
    EXPECT_EQ(form.texts[ids::kEepromAddressEdit], "007");
    EXPECT_EQ(form.texts[ids::kWriteDataEdit], "01 02");
    EXPECT_EQ(console.Record().m_strWriteData, "01 02");
    EXPECT_FALSE(console.Record().m_bUltralight);
    for (const auto& entry : form.log) EXPECT_EQ(entry.rfind("report:", 0), 0u) << entry;
}

}  // namespace
}  // namespace testing_support
