// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "tests/console/command_fixture.h"

namespace {

using namespace console::ids;

std::vector<std::string> Labels(int first, int count) {
    std::vector<std::string> labels;
    for (int n = first; n < first + count; ++n) labels.push_back(console::FormatBlockLabel(n));
    return labels;
}

using ActivationTest = testing_support::CommandTest;

TEST_F(ActivationTest, OpensInClassicModeWithTheOpenedDefaults) {
    EXPECT_FALSE(console.Record().m_bUltralight);
    EXPECT_EQ(form.texts[kKeyEdit], "FF FF FF FF FF FF");
    EXPECT_EQ(form.texts[kWriteDataEdit], "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(form.texts[kBeepOnMsEdit], "500");
    EXPECT_EQ(form.lists[kSectorList].selected, 0);
    EXPECT_EQ(form.radios[kLedOnRadio], 0);
}

TEST_F(ActivationTest, RequestShowsTheAtqInDeliveryOrder) {
    reader.atq[0] = 0x44;
    reader.atq[1] = 0x00;
    console.OnBnClickedRequest();
    EXPECT_EQ(form.reports, std::vector<std::string>{"ATQ: 0x44 0x00"});
}

TEST_F(ActivationTest, UltralightSelectReportsFirstThenReshapesTheForm) {
    reader.uid = {0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    reader.sak = 0x00;
    form.Choose(kReadBlockList, 2);  // not pulled: the push restores the record's index
    form.texts[kKeyEdit] = "typed";  // not pulled: the push restores the record's text

    console.OnBnClickedSelect();

    ASSERT_EQ(form.reports.size(), 1u);
    EXPECT_EQ(form.reports[0], "Serial number: 0x04 0x11 0x22 0x33 0x44 0x55 0x66 \nSAK: 00");
    EXPECT_EQ(form.log.front(), "report:" + form.reports[0]);
    EXPECT_TRUE(console.Record().m_bUltralight);
    for (int id : kClassicOnlyButtons) EXPECT_FALSE(form.IsEnabled(id)) << id;
    EXPECT_EQ(form.lists[kReadBlockList].items, Labels(0, 16));
    EXPECT_EQ(form.lists[kWriteBlockList].items, Labels(4, 12));
    EXPECT_EQ(form.lists[kReadValueBlockList].items, Labels(0, 4));  // value lists untouched
    EXPECT_EQ(form.texts[kWriteDataEdit], "00 01 02 03");
    EXPECT_EQ(form.lists[kReadBlockList].selected, 0);
    EXPECT_EQ(form.texts[kKeyEdit], "FF FF FF FF FF FF");

    // A second Ultralight select keeps the same items and selections.
    form.Choose(kReadBlockList, 9);
    console.UpdateData(true);
    console.OnBnClickedSelect();
    EXPECT_EQ(form.lists[kReadBlockList].items, Labels(0, 16));
    EXPECT_EQ(form.lists[kReadBlockList].selected, 9);
}

TEST_F(ActivationTest, ClassicSelectRefillsForTheShownSectorAndKeepsOtherEdits) {
    for (uint8_t sak : {0x08, 0x20, 0x18}) {
        reader.sak = 0x00;
        console.OnBnClickedSelect();  // first make it Ultralight
        reader.sak = sak;
        form.Choose(kSectorList, 2);  // a sector change not yet pulled
        form.Choose(kIncBlockList, 1);
        form.texts[kWriteDataEdit] = "AA";
        form.texts[kKeyEdit] = "11 22";

        console.OnBnClickedSelect();

        EXPECT_FALSE(console.Record().m_bUltralight) << int(sak);
        for (int id : kClassicOnlyButtons) EXPECT_TRUE(form.IsEnabled(id)) << id;
        EXPECT_EQ(form.lists[kReadBlockList].items, Labels(8, 4));
        EXPECT_EQ(form.lists[kWriteBlockList].items, Labels(8, 3));
        EXPECT_EQ(form.lists[kDecBlockList].items, Labels(8, 3));
        EXPECT_EQ(form.lists[kIncBlockList].selected, 1);
        EXPECT_EQ(form.texts[kWriteDataEdit], "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
        EXPECT_EQ(form.texts[kKeyEdit], "11 22");
    }
}

TEST_F(ActivationTest, FailedSelectChangesNothing) {
    reader.sak = 0x00;
    console.OnBnClickedSelect();
    form.log.clear();
    form.reports.clear();
    reader.statuses["CardSelect"] = {-1};
    reader.sak = 0x08;

    console.OnBnClickedSelect();

    EXPECT_EQ(form.log, std::vector<std::string>{"report:Status: FFFFFFFF"});
    EXPECT_TRUE(console.Record().m_bUltralight);
    EXPECT_EQ(form.lists[kReadBlockList].items, Labels(0, 16));
}

TEST_F(ActivationTest, SectorChangeRefillsSixListsAndResetsReadAndWrite) {
    form.Choose(kSectorList, 15);
    form.Choose(kReadBlockList, 3);
    form.Choose(kWriteBlockList, 2);
    form.Choose(kReadValueBlockList, 3);
    form.Choose(kWriteValueBlockList, 2);

    console.OnCbnSelchangeSector();

    EXPECT_EQ(console.Record().m_nSector, 15);
    EXPECT_EQ(form.lists[kReadBlockList].items, Labels(60, 4));
    EXPECT_EQ(form.lists[kReadValueBlockList].items, Labels(60, 4));
    for (int id : {kWriteBlockList, kWriteValueBlockList, kIncBlockList, kDecBlockList})
        EXPECT_EQ(form.lists[id].items, Labels(60, 3)) << id;
    EXPECT_EQ(form.lists[kReadBlockList].selected, 0);
    EXPECT_EQ(form.lists[kWriteBlockList].selected, 0);
    EXPECT_EQ(form.lists[kReadValueBlockList].selected, 3);  // value lists keep their positions
    EXPECT_EQ(form.lists[kWriteValueBlockList].selected, 2);
    EXPECT_TRUE(reader.calls.empty());
}

TEST_F(ActivationTest, SectorChangeInUltralightModeKeepsTheModeAndButtons) {
    reader.sak = 0x00;
    console.OnBnClickedSelect();
    form.Choose(kSectorList, 1);
    console.OnCbnSelchangeSector();
    EXPECT_TRUE(console.Record().m_bUltralight);
    EXPECT_EQ(form.lists[kReadBlockList].items, Labels(4, 4));
    EXPECT_FALSE(form.IsEnabled(kLogin));
}

TEST_F(ActivationTest, SectorChangeRefillsEvenWhenALaterFieldFails) {
    form.Choose(kSectorList, 4);
    form.texts[kBeepMsEdit] = "abc";
    console.OnCbnSelchangeSector();
    EXPECT_EQ(form.reports, std::vector<std::string>{"Enter an integer."});
    EXPECT_EQ(form.lists[kReadBlockList].items, Labels(16, 4));
    EXPECT_EQ(form.texts[kBeepMsEdit], "1");  // the push shows the record again
}

}  // namespace
