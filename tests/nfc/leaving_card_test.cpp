// SPDX-License-Identifier: Apache-2.0
// A card taken out of the field at a chosen frame (telvorin-vreader
// --leave-after-frames), on the libnfc library and on the simulated reader:
// the step at which it leaves reports a failure on both, never a success.
// The frames a selected card takes are counted from the start: AUTH is one,
// WRITE two, the core's value change four (READ, the command, its operand,
// TRANSFER), its key change three (READ of the trailer, WRITE's two).
#include <gtest/gtest.h>

#include "nfc/nfc_reader.h"
#include "tests/nfc/simulator_api.h"
#include "tests/nfc/transcript.h"
#include "tests/nfc/virtual_pn532.h"

namespace nfc_test {
namespace {

struct Cut {
    const char* name;
    int frames;
    std::vector<Step> before;  // these succeed
    Step step;                 // the card leaves during this one
};

TEST(CardLeavingTheField, EachLibraryReportsAFailure) {
    const Cut cuts[] = {
        {"after the authentication", 1, {Select(), Login(1, true)}, Read(4)},
        {"between the value command and its transfer", 6, {Select(), Login(1, true), WriteValue(5, 100)},
         Increment(5, 5)},
        {"between the key change's trailer read and its write", 2, {Select(), Login(1, true)},
         ChangeKey(1, Key{1, 2, 3, 4, 5, 6})},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        SimulatorApi simulated(sim::CardKind{"classic1k"});
        VirtualPn532 pn532("classic1k", {"--leave-after-frames", std::to_string(cut.frames)});
        nfc_reader::NfcReader nfc(pn532.Connstring());
        simulated.Card().LeaveAfterFrames(cut.frames);
        for (const auto& step : cut.before) {
            EXPECT_EQ(step.run(nfc).rfind("BRISKOLT_OK", 0), 0U);
            EXPECT_EQ(step.run(simulated).rfind("BRISKOLT_OK", 0), 0U);
        }
        EXPECT_NE(cut.step.run(nfc).rfind("BRISKOLT_OK", 0), 0U);
        EXPECT_NE(cut.step.run(simulated).rfind("BRISKOLT_OK", 0), 0U);
    }
}

}  // namespace
}  // namespace nfc_test
