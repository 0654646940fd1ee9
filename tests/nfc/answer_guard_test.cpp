// SPDX-License-Identifier: Apache-2.0
// The answer guard's rules (nfc/answer_rules.h) and its relay
// (nfc/answer_relay.h): each answer that would make libnfc 1.8 read what
// was never sent, copy by a length the chip gave, or abort is refused; the
// answers a sound PN532 gives pass; frames reach the host whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nfc/answer_relay.h"
#include "nfc/answer_rules.h"
#include "reader/pn53x/uart_frames.h"

namespace nfc_test {
namespace {

using Bytes = std::vector<uint8_t>;

struct RuleCase {
    const char* name;
    Bytes command;  // D4 ...
    Bytes answer;   // D5 ...
    bool refused;
};

class AnswerRules : public testing::TestWithParam<RuleCase> {};

TEST_P(AnswerRules, RefusesExactlyWhatLibnfcMisreads) {
    const RuleCase& c = GetParam();
    const std::string why = nfc_reader::RefuseAnswer(c.command, c.answer);
    EXPECT_EQ(!why.empty(), c.refused) << why;
}

const Bytes kReqa{0xD4, 0x42, 0x26};
const Bytes kRead{0xD4, 0x40, 0x01, 0x30, 0x04};
const Bytes kList{0xD4, 0x4A, 0x01, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerRules,
    testing::Values(
        // InCommunicateThru and InDataExchange: the status byte libnfc always reads.
        RuleCase{"AtqaPasses", kReqa, {0xD5, 0x43, 0x00, 0x04, 0x00}, false},
        RuleCase{"SilentCardPasses", kReqa, {0xD5, 0x43, 0x01}, false},
        RuleCase{"ThruWithoutStatus", kReqa, {0xD5, 0x43}, true},
        RuleCase{"ThruStatusWithNad", kReqa, {0xD5, 0x43, 0x80}, true},
        RuleCase{"ThruStatusWithMi", kReqa, {0xD5, 0x43, 0x40, 0x04, 0x00}, true},
        RuleCase{"ReadPasses", kRead, {0xD5, 0x41, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, false},
        RuleCase{"ExchangeWithoutStatus", kRead, {0xD5, 0x41}, true},
        RuleCase{"PowerDownWithNad", {0xD4, 0x16, 0xF0}, {0xD5, 0x17, 0xFF}, true},
        RuleCase{"DeselectWithoutStatus", {0xD4, 0x44, 0x00}, {0xD5, 0x45}, true},
        RuleCase{"AnotherAnswerCode", kReqa, {0xD5, 0x41, 0x00}, true},
        RuleCase{"ErrorFramePasses", kReqa, {0x7F}, false},
        // InListPassiveTarget: the UID and ATS lengths libnfc copies by.
        RuleCase{"NoTargetPasses", kList, {0xD5, 0x4B, 0x00}, false},
        RuleCase{"ClassicTargetPasses", kList, {0xD5, 0x4B, 0x01, 0x01, 0x00, 0x04, 0x08, 0x04, 1, 2, 3, 4}, false},
        RuleCase{"TargetWithAtsPasses", kList,
                 {0xD5, 0x4B, 0x01, 0x01, 0x00, 0x04, 0x20, 0x04, 1, 2, 3, 4, 0x05, 0x78, 0x80, 0x70, 0x02}, false},
        RuleCase{"NoTargetCount", kList, {0xD5, 0x4B}, true},
        RuleCase{"UidLengthPastTheUidField", kList, {0xD5, 0x4B, 0x01, 0x01, 0x00, 0x04, 0x08, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
        RuleCase{"UidCutShort", kList, {0xD5, 0x4B, 0x01, 0x01, 0x00, 0x04, 0x08, 0x07, 1, 2, 3}, true},
        RuleCase{"AtsLengthZero", kList, {0xD5, 0x4B, 0x01, 0x01, 0x00, 0x04, 0x20, 0x04, 1, 2, 3, 4, 0x00}, true},
        RuleCase{"AtsLongerThanSent", kList, {0xD5, 0x4B, 0x01, 0x01, 0x00, 0x04, 0x20, 0x04, 1, 2, 3, 4, 0x10, 0x78}, true},
        RuleCase{"TwoTargets", kList, {0xD5, 0x4B, 0x02}, true},
        // The chip's own registers and version, read byte by byte.
        RuleCase{"RegisterPasses", {0xD4, 0x06, 0x63, 0x3C}, {0xD5, 0x07, 0x10}, false},
        RuleCase{"RegisterMissing", {0xD4, 0x06, 0x63, 0x3C}, {0xD5, 0x07}, true},
        RuleCase{"FirmwarePasses", {0xD4, 0x02}, {0xD5, 0x03, 0x32, 0x01, 0x06, 0x07}, false},
        RuleCase{"FirmwareCutShort", {0xD4, 0x02}, {0xD5, 0x03, 0x32}, true}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kErrorFrame = pn53x::InfoFrame(Bytes{0x7F});

TEST(AnswerRelay, PassesSoundFramesWholeAndHoldsBackHalfAFrame) {
    nfc_reader::AnswerRelay relay;
    relay.FromHost(Join({{0x55, 0x55, 0x00, 0x00}, pn53x::InfoFrame(kReqa)}));
    const Bytes answer = pn53x::InfoFrame(Bytes{0xD5, 0x43, 0x00, 0x04, 0x00});
    const Bytes stream = Join({pn53x::AckFrame(), answer});
    const size_t cut = pn53x::AckFrame().size() + 4;
    EXPECT_EQ(relay.FromChip(Bytes(stream.begin(), stream.begin() + cut)), pn53x::AckFrame());
    EXPECT_EQ(relay.FromChip(Bytes(stream.begin() + cut, stream.end())), answer);
    EXPECT_EQ(relay.Refused(), 0);
}

TEST(AnswerRelay, ReplacesARefusedOrMalformedAnswerByTheErrorFrame) {
    nfc_reader::AnswerRelay relay;
    relay.FromHost(pn53x::InfoFrame(kReqa));
    EXPECT_EQ(relay.FromChip(Join({pn53x::AckFrame(), pn53x::InfoFrame(Bytes{0xD5, 0x43})})),
              Join({pn53x::AckFrame(), kErrorFrame}));
    EXPECT_EQ(relay.Refused(), 1);
    Bytes badChecksum = pn53x::InfoFrame(Bytes{0xD5, 0x43, 0x00, 0x04, 0x00});
    badChecksum[badChecksum.size() - 2] ^= 0x01;
    EXPECT_EQ(relay.FromChip(badChecksum), kErrorFrame);
    // The answer to the host's latest command is judged by that command.
    relay.FromHost(pn53x::InfoFrame(Bytes{0xD4, 0x06, 0x63, 0x3C}));
    EXPECT_EQ(relay.FromChip(pn53x::InfoFrame(Bytes{0xD5, 0x07, 0x10})), pn53x::InfoFrame(Bytes{0xD5, 0x07, 0x10}));
}

}  // namespace
}  // namespace nfc_test
