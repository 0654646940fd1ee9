// SPDX-License-Identifier: Apache-2.0
// The libnfc library against the simulated reader, step by step, on the same
// card: the library talks to the virtual reader's PN532 on a pty, whose
// engine runs the simulator's card model. Sessions where the two must agree
// exactly (activation above all), then every known difference, each as the
// pair of outcomes nfc/README.md lists.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "card/access_conditions.h"
#include "nfc/nfc_reader.h"
#include "tests/nfc/simulator_api.h"
#include "tests/nfc/transcript.h"
#include "tests/nfc/virtual_pn532.h"

namespace nfc_test {
namespace {

struct Session {
    const char* name;
    sim::CardKind kind;
    std::vector<Step> steps;

    friend void PrintTo(const Session& session, std::ostream* os) { *os << session.name; }
};

const Key kWrongKey{1, 2, 3, 4, 5, 6};
const Key kNewKey{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};

// Access bits for the three data groups and the trailer (C1C2C3 each).
std::vector<uint8_t> Bits(const card::GroupConditions& groups) {
    const auto bytes = card::EncodeAccessBits(groups);
    return {bytes.begin(), bytes.end()};
}

std::vector<Session> Sessions() {
    const auto transport = Bits({0, 0, 0, 1});
    // Page 2's lock byte 0, bit 4: page 4 becomes read-only.
    const std::vector<uint8_t> lockPage4{0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return {
        {"activation",
         sim::CardKind{"classic1k"},
         {Request(), Request(), Request(), Select(), Select(), Halt(), Request(), Halt(), Select(), Request(),
          Request(), Select(), Login(1, true, kWrongKey), Request(), Select(), Halt(), Select(), Select(),
          Login(1, true, kWrongKey), Request(), Select(), Login(1, true), Read(4)}},
        {"classic_memory",
         sim::CardKind{"classic1k"},
         {Read(4), Select(), Read(4), Login(1, true), Write(4, Pattern(0x10)), Read(4), Read(7), Read(8),
          Write(5, Pattern(0x20), 4), Login(0, true), Write(0, Pattern(0x30)), Read(0), Login(16, true), Read(64),
          Login(1, false), Read(4)}},
        {"values",
         sim::CardKind{"classic1k"},
         {Select(), Login(1, true), WriteValue(5, 100), Increment(5, 5), Decrement(5, 3), ReadValue(5), Read(5),
          // Amounts are magnitudes: a negative one is refused by both.
          Increment(5, -1), Decrement(5, -5), ReadValue(5), ReadValue(4), Increment(4, 1), WriteValue(6, INT_MAX), Increment(6, 1), Decrement(6, INT_MAX),
          ReadValue(6), ReadValue(7), Increment(7, 1), Login(0, true), WriteValue(0, 1), Decrement(1, 1)}},
        // Block 4 read-only (data condition 010) and not a value block: both
        // read it first and find the format wrong before the card would
        // refuse the command.
        {"increment_of_a_read_only_plain_block",
         sim::CardKind{"classic1k"},
         {Select(), Login(1, true), Write(7, Trailer(kTransportKey, Bits({2, 0, 0, 1}), 0x69, kTransportKey)),
          Select(), Login(1, true), Increment(4, 1)}},
        {"trailer_and_keys",
         sim::CardKind{"classic1k"},
         {Select(), Login(2, true), Write(11, Trailer(kTransportKey, {0xFF, 0x07, 0x81}, 0x69, kTransportKey)),
          Read(11), ChangeKey(2, kNewKey), ChangeKey(3, kNewKey), Read(11), Select(), Login(2, true),
          Select(), Login(2, true, kNewKey), Read(8), Login(3, true),
          Write(15, Trailer(kTransportKey, transport, 0x42, kNewKey)), Read(15), Select(), Login(3, false, kNewKey),
          // Trailer condition 011: key B writes key A, and nobody reads key B
          // (the key change takes key B from the login).
          Select(), Login(1, true), Write(7, Trailer(kTransportKey, Bits({0, 0, 0, 3}), 0x69, kNewKey)), Select(),
          Login(1, false, kNewKey), Read(7), ChangeKey(1, kWrongKey), Select(), Login(1, true, kWrongKey), Read(4),
          ChangeKey(1, kNewKey),
          // Key B rewritten by a trailer write under its own login: the key
          // change that follows keeps the new key B, not the one logged in with.
          Select(), Login(1, false, kNewKey), Write(7, Trailer(kWrongKey, Bits({0, 0, 0, 3}), 0x69, kTransportKey)),
          ChangeKey(1, kNewKey), Select(), Login(1, false, kTransportKey), Read(4), Login(1, true, kNewKey)}},
        {"classic4k",
         sim::CardKind{"classic4k"},
         {Select(), Login(32, true), Write(130, Pattern(0x40)), Read(130), Read(143), Read(128), Login(39, true),
          Read(255), Read(128), Login(40, true), Read(256)}},
        {"ultralight",
         sim::CardKind{"ultralight"},
         {Select(), Read(0), Read(14), Write(4, Pattern(0x50), 4), Write(5, Pattern(0x60), 16), Read(4),
          Write(0, Pattern(0x70), 4), Write(4, Pattern(0x70), 5), Write(16, Pattern(0x70), 4), Write(2, lockPage4, 4),
          Write(4, Pattern(0x80), 4), Read(0), Login(0, true), ReadValue(4), ChangeKey(0, kNewKey), Ats(), Halt(),
          Read(4), Request(), Select(), Read(4)}},
        {"iso14443_4",
         sim::CardKind{"dual"},
         {Ats(), Select(), Apdu("00A4040009F054454C564F52494E"), Ats(), Apdu("00 B0 81 00 10"), Login(1, true),
          Halt(), Read(4), Deselect(), Apdu("00B0810010"), Deselect(), Request(), Select(), Ats(), Deselect(),
          Select(), Apdu("00 A4 00 00"), Apdu("0"), Login(1, true), Read(4)}},
        {"field",
         sim::CardKind{"dual"},
         {PowerDown(), Request(), Select(), Ats(), Apdu("00A4000000"), PowerDown(), PowerUp(), Select(),
          Login(1, true), PowerDown(), PowerUp(), Read(4), Request(), PowerUp(), Select(), Read(4),
          // The field comes before the card's own ranges.
          PowerDown(), ReadValue(7), WriteValue(7, 1), Increment(7, 1), ChangeKey(99, kNewKey),
          Write(4, Pattern(0), 5), Login(99, true), PowerUp()}},
    };
}

class Differential : public ::testing::TestWithParam<Session> {};

TEST_P(Differential, LibnfcLibraryAnswersAsTheSimulator) {
    const Session& session = GetParam();
    SimulatorApi simulated(session.kind);
    VirtualPn532 pn532(std::string(sim::CardKindName(session.kind)));
    nfc_reader::NfcReader nfc(pn532.Connstring());
    EXPECT_EQ(Transcript(nfc, session.steps), Transcript(simulated, session.steps));
}

INSTANTIATE_TEST_SUITE_P(Sessions, Differential, ::testing::ValuesIn(Sessions()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each difference nfc/README.md lists of the reader itself: the steps that
// lead to it, then the one step whose outcome differs, with both outcomes.
// The differences in what the core knows (an empty field before a select
// finds a card, the card's kind before the first select) are rows of the
// conformance table (tests/conformance/).
struct Difference {
    const char* name;
    sim::CardKind kind;
    std::vector<Step> before;
    Step step;
    std::string simulated;
    std::string nfc;

    friend void PrintTo(const Difference& d, std::ostream* os) { *os << d.name; }
};

std::vector<Difference> Differences() {
    return {
        {"no_buzzer", sim::CardKind{"classic1k"}, {}, Beep(), "BRISKOLT_OK", "BRISKOLT_NOT_SUPPORTED"},
        {"firmware_is_the_chip", sim::CardKind{"classic1k"}, {}, Firmware(), "BRISKOLT_OK Briskolt sim 1.0.0",
         "BRISKOLT_OK PN532 v1.6"},
    };
}

class KnownDifference : public ::testing::TestWithParam<Difference> {};

TEST_P(KnownDifference, IsExactlyTheDocumentedOne) {
    const Difference& d = GetParam();
    SimulatorApi simulated(d.kind);
    VirtualPn532 pn532(std::string(sim::CardKindName(d.kind)));
    nfc_reader::NfcReader nfc(pn532.Connstring());
    ASSERT_EQ(Transcript(nfc, d.before), Transcript(simulated, d.before));
    EXPECT_EQ(d.step.run(simulated), d.simulated);
    EXPECT_EQ(d.step.run(nfc), d.nfc);
}

INSTANTIATE_TEST_SUITE_P(Differences, KnownDifference, ::testing::ValuesIn(Differences()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nfc_test
