// SPDX-License-Identifier: Apache-2.0
#include "console/data_exchange.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "console/control_ids.h"
#include "tests/support/fake_form.h"
#include "console/form_controls.h"

namespace console {
namespace {

using testing_support::FakeForm;

bool IsEntryField(ControlKind kind) { return kind == ControlKind::Edit; }
bool IsList(ControlKind kind) { return kind == ControlKind::List || kind == ControlKind::SortedList; }

// Each binding names a control of the form that can hold what it binds (an
// edit for texts and numbers, a list for list indexes, the first button of a
// radio group for a radio index) through a member of the matching type; no
// control is bound twice, and every field of the form is bound.
TEST(BindingTableTest, EachBindingNamesAFormControlOfTheKindItNeeds) {
    std::set<int> bound;
    for (const Binding& b : BindingTable()) {
        SCOPED_TRACE(b.member);
        const FormControl* control = FindMainFormControl(b.controlId);
        ASSERT_NE(control, nullptr) << "no control " << b.controlId;
        switch (b.kind) {
        case BindingKind::Text:
            EXPECT_TRUE(IsEntryField(control->kind));
            EXPECT_NE(b.text, nullptr);
            break;
        case BindingKind::DecimalInteger:
            EXPECT_TRUE(IsEntryField(control->kind));
            EXPECT_NE(b.number, nullptr);
            break;
        case BindingKind::DecimalByte:
            EXPECT_TRUE(IsEntryField(control->kind));
            EXPECT_NE(b.byte, nullptr);
            break;
        case BindingKind::ListIndex:
            EXPECT_TRUE(IsList(control->kind));
            EXPECT_NE(b.number, nullptr);
            break;
        case BindingKind::RadioIndex:
            EXPECT_EQ(control->kind, ControlKind::RadioFirst);
            EXPECT_NE(b.number, nullptr);
            break;
        }
        EXPECT_TRUE(bound.insert(b.controlId).second) << "bound twice";
    }
    for (const FormControl& control : MainFormControls()) {
        if (IsEntryField(control.kind) || IsList(control.kind) || control.kind == ControlKind::RadioFirst) {
            EXPECT_TRUE(bound.contains(control.id)) << "control " << control.id << " is not bound";
        }
    }
}

struct DecimalCase {
    const char* text;
    std::optional<int32_t> integer;
    std::optional<int> byte;
};

class DecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTest, ReadsTheLeadingNumber) {
    const DecimalCase& c = GetParam();
    EXPECT_EQ(ParseDecimalInteger(c.text), c.integer);
    const auto byte = ParseDecimalByte(c.text);
    EXPECT_EQ(byte.has_value(), c.byte.has_value());
    if (byte && c.byte) {
        EXPECT_EQ(*byte, *c.byte);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalTest,
    ::testing::Values(DecimalCase{"12abc", 12, 12}, DecimalCase{" -7", -7, std::nullopt},
                      DecimalCase{"", std::nullopt, std::nullopt}, DecimalCase{"abc", std::nullopt, std::nullopt},
                      DecimalCase{"-", std::nullopt, std::nullopt}, DecimalCase{"255", 255, 255},
                      DecimalCase{"256", 256, std::nullopt}, DecimalCase{"-1", -1, std::nullopt},
                      DecimalCase{"+5", 5, 5}, DecimalCase{"007", 7, 7},
                      // Beyond the 32-bit range the value saturates; the byte field rejects it.
                      DecimalCase{"2147483648", INT32_MAX, std::nullopt},
                      DecimalCase{"-99999999999999999999999", INT32_MIN, std::nullopt},
                      DecimalCase{"99999999999999999999999999999999999999999999999999", INT32_MAX, std::nullopt}));

TEST(DecimalTest, ReadsOnlyTheFirst63Characters) {
    const std::string spaces(62, ' ');
    EXPECT_EQ(ParseDecimalInteger(spaces + "45"), 4);
    EXPECT_EQ(ParseDecimalInteger(std::string(63, ' ') + "4"), std::nullopt);
}

class PullPushTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& list : MainFormInitialListItems()) form.lists[list.id].items = list.items;
        PushForm(form, record);
    }
    FakeForm form;
    StateRecord record;
};

TEST_F(PullPushTest, PushShowsTheRecordAndPullReadsItBack) {
    record.m_nBeepMs = -12;
    record.m_byEepromLength = 200;
    record.m_nLedState = 1;
    record.m_nSector = 7;
    PushForm(form, record);
    EXPECT_EQ(form.texts[ids::kBeepMsEdit], "-12");
    EXPECT_EQ(form.texts[ids::kEepromLengthEdit], "200");
    EXPECT_EQ(form.texts[ids::kApduEdit], "0084000004");
    EXPECT_EQ(form.radios[ids::kLedOnRadio], 1);
    EXPECT_EQ(form.lists[ids::kSectorList].selected, 7);

    StateRecord copy;
    EXPECT_TRUE(PullForm(form, copy));
    EXPECT_EQ(copy.m_nBeepMs, -12);
    EXPECT_EQ(copy.m_byEepromLength, 200);
    EXPECT_EQ(copy.m_nLedState, 1);
    EXPECT_EQ(copy.m_nSector, 7);
    EXPECT_TRUE(form.reports.empty());
}

TEST_F(PullPushTest, IndexOutsideAListSelectsNothingAndPullsAsMinusOne) {
    record.m_nReadBlock = 9;
    PushForm(form, record);
    EXPECT_EQ(form.lists[ids::kReadBlockList].selected, -1);
    PullForm(form, record);
    EXPECT_EQ(record.m_nReadBlock, -1);
}

TEST_F(PullPushTest, AFailingFieldStopsThePullThere) {
    form.Choose(ids::kSectorList, 3);
    form.texts[ids::kBeepMsEdit] = "40";
    form.texts[ids::kBeepCountEdit] = "x";   // fails
    form.texts[ids::kBeepOnMsEdit] = "77";   // after the failing field
    form.texts[ids::kApduEdit] = "00A4";
    form.texts[ids::kLedValueEdit] = "9";

    EXPECT_FALSE(PullForm(form, record));
    EXPECT_EQ(form.reports, std::vector<std::string>{"Enter an integer."});
    EXPECT_EQ(form.focused, ids::kBeepCountEdit);
    EXPECT_EQ(record.m_nSector, 3);    // bound before: new value
    EXPECT_EQ(record.m_nBeepMs, 40);   // bound before: new value
    EXPECT_EQ(record.m_nBeepCount, 3);  // the failing member keeps its value
    EXPECT_EQ(record.m_nBeepOnMs, 500);
    EXPECT_EQ(record.m_strApdu, "0084000004");
    EXPECT_EQ(record.m_nLedValue, 1);
    EXPECT_EQ(form.texts[ids::kBeepCountEdit], "x");  // the field keeps what was typed
}

TEST_F(PullPushTest, AByteOutOfRangePromptsWithItsOwnText) {
    form.texts[ids::kEepromLengthEdit] = "256";
    form.texts[ids::kLedValueEdit] = "5";
    EXPECT_FALSE(PullForm(form, record));
    EXPECT_EQ(form.reports, std::vector<std::string>{"Enter an integer between 0 and 255."});
    EXPECT_EQ(form.focused, ids::kEepromLengthEdit);
    EXPECT_EQ(record.m_byEepromLength, 1);
    EXPECT_EQ(record.m_nLedValue, 1);
}

}  // namespace
}  // namespace console
