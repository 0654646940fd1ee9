// SPDX-License-Identifier: Apache-2.0
#include "console/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_form.h"
#include "reader/reader_status.h"

namespace console {
namespace {

TEST(StatusTextTest, WholeValueAsUnsignedHexWithAtLeastTwoDigits) {
    EXPECT_EQ(StatusText(1), "Status: 01");
    EXPECT_EQ(StatusText(5), "Status: 05");
    EXPECT_EQ(StatusText(0x1A3), "Status: 1A3");
    EXPECT_EQ(StatusText(-1), "Status: FFFFFFFF");
    EXPECT_EQ(StatusText(INT32_MIN), "Status: 80000000");
}

TEST(ReportStatusTest, ShowsTheStatusTextWithTheWarningIcon) {
    testing_support::FakeForm form;
    ReportStatus(form, 0x2B);
    EXPECT_EQ(form.reports, std::vector<std::string>{"Status: 2B"});
    EXPECT_EQ(form.reportIcons, std::vector<ReportIcon>{ReportIcon::Warning});
}

// Every status any library can return carries its name and meaning from the
// one list; the text stays the bare number.
// Each status's name and meaning, and where one thing clearly helps, what
// the operator can do about it.
TEST(ReportStatusTest, EveryListedStatusCarriesItsNameAndMeaningAsDetail) {
    const std::map<int32_t, std::string> remedies = {
        {BRISKOLT_NO_CARD, " Put a card on the reader, then press Select."},
        {BRISKOLT_WRONG_STATE, " Select the card first (Select, or Request after a Halt)."},
        {BRISKOLT_NOT_AUTHENTICATED, " Log in to the block's sector first (Login, with its key)."},
        {BRISKOLT_PCSC_NO_SERVICE,
         " Start it (sudo systemctl start pcscd, or sudo pcscd without systemd), then press Select."},
    };
    struct Listed {
        int32_t code;
        std::string name;
        std::string meaning;
    };
    const std::vector<Listed> listed = {
#define TELVORIN_LISTED_STATUS(name, code, meaning) {code, "BRISKOLT_" #name, meaning},
        BRISKOLT_STATUSES(TELVORIN_LISTED_STATUS)
#undef TELVORIN_LISTED_STATUS
    };
    for (const Listed& status : listed) {
        testing_support::FakeForm form;
        ReportStatus(form, status.code);
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(status.code));
        ASSERT_EQ(form.reportDetails.size(), 1u);
        EXPECT_EQ(form.reports[0], StatusText(status.code));
        const auto remedy = remedies.find(status.code);
        EXPECT_EQ(form.reportDetails[0], status.name + " (" + code + "): " + status.meaning + "." +
                                             (remedy == remedies.end() ? std::string() : remedy->second));
    }
}

TEST(ReportStatusTest, ACodeInNoListSaysSo) {
    for (const int32_t code : {0x20, 0x7F, -1}) {
        testing_support::FakeForm form;
        ReportStatus(form, code);
        ASSERT_EQ(form.reportDetails.size(), 1u);
        EXPECT_NE(form.reportDetails[0].find("is not a status code of any reader library"), std::string::npos)
            << form.reportDetails[0];
        EXPECT_EQ(form.reportDetails[0].find("BRISKOLT_"), std::string::npos) << form.reportDetails[0];
    }
}

TEST(ReportOutcomeTest, ASuccessHasNoDetail) {
    testing_support::FakeForm form;
    ReportOutcome(form, 0, "Halt success");
    EXPECT_EQ(form.reports, std::vector<std::string>{"Halt success"});
    EXPECT_EQ(form.reportDetails, std::vector<std::string>{""});
}

}  // namespace
}  // namespace console
