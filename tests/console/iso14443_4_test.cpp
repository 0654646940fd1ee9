// SPDX-License-Identifier: Apache-2.0
// Get ATS, Send and De-Select against the recording reader.
#include <cstring>
#include <string>
#include <vector>

#include "tests/console/command_fixture.h"

namespace testing_support {
namespace {

namespace ids = console::ids;
using Iso14443Test = CommandTest;

TEST_F(Iso14443Test, GetAtsAndDeselectNeitherPullNorValidate) {
    Type(ids::kApduEdit, "00A4040000");
    Type(ids::kBeepMsEdit, "abc");
    console.OnBnClickedGetAts();
    console.OnBnClickedDeselect();
    EXPECT_EQ(form.reports, (std::vector<std::string>{"ATS: 05 78 80 70 02 \nLength: 5 bytes", "Deselect success"}));
    EXPECT_EQ(console.Record().m_strApdu, "0084000004");
    EXPECT_EQ(form.texts[ids::kApduEdit], "00A4040000");
}

TEST_F(Iso14443Test, SendPassesTheTextUnchangedAndShowsTheResponseAsReturned) {
    for (const char* text : {"0084000004", "", " 00 84 zz ", "0"}) {
        SCOPED_TRACE(text);
        Type(ids::kApduEdit, text);
        form.reports.clear();
        console.OnBnClickedSend();
        EXPECT_EQ(reader.Last("ProExchangeHex").text, text);
        EXPECT_EQ(form.reports, std::vector<std::string>{"Response: 0102030490 00"});
    }
}

TEST_F(Iso14443Test, SendAfterAFailingFieldUsesTheApduTheRecordHeld) {
    Type(ids::kBeepMsEdit, "letters");  // bound before the APDU field
    Type(ids::kApduEdit, "00A4040000");
    console.OnBnClickedSend();
    EXPECT_EQ(reader.Last("ProExchangeHex").text, "0084000004");
    EXPECT_EQ(form.reports, (std::vector<std::string>{"Enter an integer.", "Response: 0102030490 00"}));
}

}  // namespace
}  // namespace testing_support
