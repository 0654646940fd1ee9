#include "console/report.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

#include "tests/support/fake_form.h"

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

}  // namespace
}  // namespace console
