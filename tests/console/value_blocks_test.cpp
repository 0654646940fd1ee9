// SPDX-License-Identifier: Apache-2.0
// Read Value, Write Value, Increment and Decrement against the recording
// reader.
#include <string>
#include <vector>

#include "tests/console/command_fixture.h"

namespace testing_support {
namespace {

namespace ids = console::ids;
using ValueBlocksTest = CommandTest;
using Handler = void (console::TelvorinConsole::*)();

struct ValueCommand {
    const char* op;
    Handler handler;
    int blockList;
    int dataEdit;  // 0 for Read Value
    const char* successText;
};

const ValueCommand kCommands[] = {
    {"MifareReadValue", &console::TelvorinConsole::OnBnClickedReadValue, ids::kReadValueBlockList, 0, nullptr},
    {"MifareWriteValue", &console::TelvorinConsole::OnBnClickedWriteValue, ids::kWriteValueBlockList,
     ids::kValueDataEdit, "Write success"},
    {"MifareIncrement", &console::TelvorinConsole::OnBnClickedIncrement, ids::kIncBlockList, ids::kIncDataEdit,
     "Increment success"},
    {"MifareDecrement", &console::TelvorinConsole::OnBnClickedDecrement, ids::kDecBlockList, ids::kDecDataEdit,
     "Decrement success"},
};

TEST_F(ValueBlocksTest, BlockIsSectorTimesFourPlusPositionInEitherCardMode) {
    struct Case {
        int sector, index, block;
    };
    const Case cases[] = {{3, 2, 14}, {2, 1, 9}, {15, 2, 62}, {0, 0, 0}};
    for (const auto& command : kCommands) {
        for (const auto& c : cases) {
            for (bool ultralight : {false, true}) {
                SCOPED_TRACE(testing::Message() << command.op << " sector " << c.sector << " index " << c.index
                                                << " ultralight " << ultralight);
                SelectCard(ultralight);
                Choose(ids::kSectorList, c.sector);
                Choose(command.blockList, c.index);
                (console.*command.handler)();
                EXPECT_EQ(reader.Last(command.op).args, (std::vector<int64_t>{c.block}));
            }
        }
    }
    // Only the Read Value list offers the sector trailer.
    Choose(ids::kSectorList, 3);
    Choose(ids::kReadValueBlockList, 3);
    console.OnBnClickedReadValue();
    EXPECT_EQ(reader.Last("MifareReadValue").args, (std::vector<int64_t>{15}));
}

TEST_F(ValueBlocksTest, WriteValueTakesSixteenTokensIncrementAndDecrementFour) {
    struct Case {
        const char* text;
        std::vector<uint8_t> writeValue, amount;
    };
    const Case cases[] = {
        {"01 00 00 00 05", Bytes({1, 0, 0, 0, 5}, 16), Bytes({1, 0, 0, 0}, 16)},
        {"10", Bytes({0x10}, 16), Bytes({0x10}, 16)},
        {"", Bytes({}, 16), Bytes({}, 16)},
        {"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11", Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
         Bytes({1, 2, 3, 4}, 16)},
    };
    for (const auto& c : cases) {
        for (const auto& command : kCommands) {
            if (command.dataEdit == 0) continue;
            SCOPED_TRACE(testing::Message() << command.op << " \"" << c.text << "\"");
            Type(command.dataEdit, c.text);
            (console.*command.handler)();
            const auto& expected = command.dataEdit == ids::kValueDataEdit ? c.writeValue : c.amount;
            EXPECT_EQ(reader.Last(command.op).bytes, expected);
        }
    }
}

TEST_F(ValueBlocksTest, ReadValueShowsExactlyFourBytes) {
    struct Case {
        std::vector<uint8_t> value;
        const char* text;
    };
    const Case cases[] = {
        {Bytes({0, 0, 0, 0}), "Read Value: 00 00 00 00 "},
        {Bytes({0x01, 0x00, 0x00, 0x00, 0xEE, 0xEE}), "Read Value: 01 00 00 00 "},
        {Bytes({0xFF, 0xFF, 0xFF, 0x7F}), "Read Value: FF FF FF 7F "},
    };
    for (const auto& c : cases) {
        reader.value = c.value;
        form.reports.clear();
        console.OnBnClickedReadValue();
        EXPECT_EQ(form.reports, std::vector<std::string>{c.text});
    }
}

}  // namespace
}  // namespace testing_support
