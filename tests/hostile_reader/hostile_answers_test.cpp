// SPDX-License-Identifier: Apache-2.0
// The virtual reader's hostile mode, one answer at a time.
#include <gtest/gtest.h>

#include "vreader/hostile_answers.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes OverLong(const Bytes& data, const Bytes& sw) {
    Bytes answer = data;
    answer.insert(answer.end(), vreader::HostileAnswers::kOverLongSize - data.size() - sw.size(), 0xEE);
    answer.insert(answer.end(), sw.begin(), sw.end());
    return answer;
}

TEST(HostileAnswers, HonestFirstThenEachMalformationInTurn) {
    vreader::HostileAnswers hostile(2);
    const Bytes answer{0x11, 0x22, 0x90, 0x00};
    struct Case {
        const char* what;
        Bytes expected;
    };
    const Case cases[] = {
        {"honest 1", answer},
        {"honest 2", answer},
        {"cut short", {0x11}},
        {"over-long", OverLong({0x11, 0x22}, {0x90, 0x00})},
        {"wrong status word", {0x11, 0x22, 0x6F, 0x00}},
        {"cut short again", {0x11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes sent = answer;
        hostile.Apply(sent);
        EXPECT_EQ(sent, c.expected);
    }
}

TEST(HostileAnswers, AnswersShorterThanAStatusWord) {
    vreader::HostileAnswers hostile(0);
    Bytes empty;
    hostile.Apply(empty);
    EXPECT_TRUE(empty.empty()) << "cut short";
    Bytes one{0x90};
    hostile.Apply(one);
    EXPECT_EQ(one.size(), vreader::HostileAnswers::kOverLongSize);
    EXPECT_EQ(one.front(), 0xEE);
    EXPECT_EQ(one.back(), 0x90);
    Bytes sw{0x90, 0x00};
    hostile.Apply(sw);
    EXPECT_EQ(sw, (Bytes{0x6F, 0x00}));
}

}  // namespace
