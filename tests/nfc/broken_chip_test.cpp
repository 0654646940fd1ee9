// SPDX-License-Identifier: Apache-2.0
// The libnfc library over a broken PN532: one that answers InCommunicateThru
// with no status byte (D5 43 and nothing else), which made libnfc 1.8 copy
// (size_t)-1 bytes and end the process. Through the answer guard, every
// operation that meets such an answer ends with a status within 5 s, and
// the next call works once the chip answers normally again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "nfc/nfc_reader.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"
#include "sim/model/card_factory.h"
#include "testbed/pn532_on_pty.h"

namespace nfc_test {
namespace {

using Clock = std::chrono::steady_clock;

ReaderStatus Select(reader::ReaderApi& reader) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    return reader.CardSelect(uid, &sak, &length);
}

ReaderStatus Request(reader::ReaderApi& reader) {
    uint8_t atq[BRISKOLT_ATQ_SIZE];
    return reader.MifareRequest(atq);
}

ReaderStatus Halt(reader::ReaderApi& reader) { return reader.MifareHalt(); }

struct Case {
    const char* name;
    sim::CardKind card;
    bool selectFirst;  // with the chip sound, before the call
    // Which InCommunicateThru answers are broken: all, or only those after
    // the chip has listed the card (the Type 2 identification's reselect).
    bool onlyAfterListing;
    std::function<ReaderStatus(reader::ReaderApi&)> call;
};

class BrokenChip : public testing::TestWithParam<Case> {};

TEST_P(BrokenChip, TheCallEndsWithAStatusAndTheNextWorksOnceTheChipIsSound) {
    const Case& c = GetParam();
    testbed::Pn532OnPty chip(sim::MakeCard(c.card));
    nfc_reader::NfcReader reader(chip.Connstring());
    if (c.selectFirst) {
        ASSERT_EQ(Select(reader), BRISKOLT_OK);
    }
    int broken = 0;
    bool listed = false;
    chip.SetAnswerFilter([&](std::span<const uint8_t> frame, std::vector<uint8_t> answer) {
        listed = listed || frame[1] == pn53x::kInListPassiveTarget;
        if (frame[1] == pn53x::kInCommunicateThru && (listed || !c.onlyAfterListing)) {
            ++broken;
            return std::vector<uint8_t>{pn53x::kChipFrame, pn53x::AnswerCode(pn53x::kInCommunicateThru)};
        }
        return answer;
    });

    const auto start = Clock::now();
    const ReaderStatus status = c.call(reader);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_GT(broken, 0) << "the call never met the broken answer";
    // The chip's answer was refused: libnfc reads the error frame in its
    // place (NFC_EIO), and the device is closed behind the call.
    EXPECT_EQ(status, BRISKOLT_DEVICE_LOST);

    // The device is opened again, with the field reset: the card is idle.
    chip.SetAnswerFilter(nullptr);
    if (c.selectFirst) {
        ASSERT_EQ(Select(reader), BRISKOLT_OK);
    }
    EXPECT_EQ(c.call(reader), BRISKOLT_OK);
}

INSTANTIATE_TEST_SUITE_P(
    NoStatusByte, BrokenChip,
    testing::Values(Case{"Request", sim::CardKind{"classic1k"}, false, false, Request},
                    Case{"SelectClassic", sim::CardKind{"classic1k"}, false, false, Select},
                    Case{"SelectType2", sim::CardKind{"ultralight"}, false, true, Select},
                    Case{"HaltClassic", sim::CardKind{"classic1k"}, true, false, Halt},
                    Case{"HaltType2", sim::CardKind{"ultralight"}, true, false, Halt}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace nfc_test
