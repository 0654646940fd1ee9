// SPDX-License-Identifier: Apache-2.0
// One table of operation sequences, run three ways: on the simulated
// library, on the PC/SC library through a real pcscd and the virtual reader,
// and on the libnfc library through the virtual reader's PN532 on a pty, each
// reader holding the same kind of card. Each step's outcome (status and
// outputs) must agree with the simulator's, except at the steps listed as
// differences of that library: there its outcome must be the listed one, and
// must differ from the simulator's (pcsc/README.md, "Where the PC/SC library
// differs", and nfc/README.md, "Where the libnfc library differs", explain
// each).
//
// Each sequence runs in its own process (one ctest each), with fresh cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/pcsc/live/live_calls.h"
#include "tests/pcsc/live/live_readers.h"
#include "reader/reader_status.h"
#include "tests/nfc/simulator_api.h"
#include "tests/nfc/virtual_pn532.h"

namespace pcsc_live {
namespace {

constexpr uint8_t kA = BRISKOLT_KEY_TYPE_A;
constexpr uint8_t kB = BRISKOLT_KEY_TYPE_B;

struct Difference {
    size_t step;
    Outcome outcome;  // the library's, where it differs from the simulator's
    const char* why;
};

struct Sequence {
    const char* name;
    const char* card;
    std::vector<Call> calls;
    std::vector<Difference> differences = {};
    bool vendorCommands = true;  // false: a reader that knows only the PC/SC storage-card commands
    std::vector<Difference> nfcDifferences = {};
    // >= 0: on every library the card leaves the field after that many
    // frames (telvorin-vreader --leave-after-frames; the simulator's card in
    // process). Such a sequence runs on this program's own reader only: the
    // documented readers send other frames at Select.
    int leaveAfterFrames = -1;
};

const char* kData = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";
// Key B B0..B5 under the transport conditions (001: key B readable, key A writes everything).
const char* kTrailerKeyB = "FF FF FF FF FF FF FF 07 80 69 B0 B1 B2 B3 B4 B5";
// Trailer condition 011: only key B writes the trailer, key B is not readable.
const char* kTrailer011 = "A0 A1 A2 A3 A4 A5 7F 07 88 69 B0 B1 B2 B3 B4 B5";
const char* kKeyB = "B0 B1 B2 B3 B4 B5";
const char* kKeyA2 = "A0 A1 A2 A3 A4 A5";
const char* kKeyA3 = "C0 C1 C2 C3 C4 C5";
// What the virtual reader answers to the vendor firmware command.
const char* kVirtualReaderFirmware = "Telvorin VR 1.0";
// The libnfc library: the chip libnfc names, and no buzzer, LED or EEPROM
// on a PN53x (the arguments are not even looked at).
const char* kPn532Firmware = "PN532 v1.6";
const char* kNoBuzzer = "a PN53x reader has no buzzer";
const char* kNoLed = "a PN53x reader has no LED libnfc can drive";
const char* kNoEeprom = "a PN53x reader has no user EEPROM";
// A card gone from the field is silent to the reader's READ, which a
// reader cannot tell from a card refusing it; the simulated reader knows
// its field is empty.
const Outcome kSilentCard{BRISKOLT_ACCESS_DENIED, ""};
const char* kSilence = "the reader's READ meets silence, as from a card refusing it";

// Each Type 2 family through every wire: Select names it (the page count
// it then takes), the last page READ reaches (rolling over), the first page
// past the family refused, and a write to its last page.
Sequence Type2Family(const char* name, const char* kind, int pages, int lastReadable) {
    return {name, kind,
            {Select(), Read(lastReadable), Read(pages), Write(pages - 1, "A1 A2 A3 A4", 4),
             Write(pages, "A1 A2 A3 A4", 4), Read(lastReadable - 2), Read(0)}};
}

std::vector<Sequence> Sequences() {
    return {
        Type2Family("type2_ultralight_ev1_11", "ultralight-ev1-11", 20, 19),
        Type2Family("type2_ultralight_ev1_21", "ultralight-ev1-21", 41, 40),
        Type2Family("type2_ultralight_c", "ultralight-c", 48, 0x2B),
        Type2Family("type2_ntag213", "ntag213", 45, 44),
        Type2Family("type2_ntag215", "ntag215", 135, 134),
        Type2Family("type2_ntag216", "ntag216", 231, 230),
        // The card leaves the field at a chosen frame (frames counted from
        // the first after activation: AUTH one, WRITE two, a value change
        // four: READ, the command, its operand, TRANSFER; a key change three:
        // the trailer's READ and WRITE's two). The step it leaves in reports a
        // status, never a success; so does every later one.
        {"leaves_after_the_authentication", "classic1k", {Select(), Login(1, kA, kFF), Read(4), Read(4)},
         {{2, kSilentCard, kSilence}, {3, kSilentCard, kSilence}}, true,
         {{2, kSilentCard, kSilence}, {3, kSilentCard, kSilence}}, 1},
        {"leaves_between_a_value_command_and_its_transfer", "classic1k",
         {Select(), Login(1, kA, kFF), WriteValue(5, 100), Increment(5, 5), ReadValue(5)},
         {{4, kSilentCard, kSilence}}, true, {{4, kSilentCard, kSilence}}, 6},
        {"leaves_between_the_key_change_read_and_write", "classic1k",
         {Select(), Login(1, kA, kFF), ChangeKey(1, kKeyA2), Read(4)}, {{3, kSilentCard, kSilence}}, true,
         {{3, kSilentCard, kSilence}}, 2},
        {"leaves_inside_an_iso14443_4_exchange", "dual",
         {Select(), Exchange("00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00"), Exchange("00 B0 81 00 00"),
          Exchange("00 84 00 00 04")},
         {{2, {BRISKOLT_PCSC_TRANSPORT, ""}, "the card gone mid-transmit: pcscd passes on an answer of 0 bytes"},
          {3, {BRISKOLT_NOT_ISO14443_4, ""}, "the connection went with the card: nothing is activated any more"}},
         true,
         {{1, {BRISKOLT_NO_CARD, ""}, "the PN532 activates the card with RATS at Select, one frame more it counts"}},
         1},
        // A DESFire: named at Select (by ATQA and ATS, or by its GetVersion
        // where the reader shows neither), then its wrapped commands.
        {"desfire_ev1", "desfire-ev1-4k",
         {Select(), Ats(), Exchange("90 60 00 00 00"), Exchange("90 AF 00 00 00"), Exchange("90 AF 00 00 00"),
          Exchange("90 6A 00 00 00"), Exchange("90 6E 00 00 00"), Login(0, kA, kFF), Read(4)}},
        {"activation_classic1k", "classic1k",
         {Request(), Select(), Request(), Halt(), Read(4), Halt(), Select(), Login(0, kA, kFF), Read(0), Halt(),
          Request(), Select(), Read(0)},
         {{2, {BRISKOLT_OK, "04 00"}, "Request runs the PN53x's anticollision, which answers a selected card too"}}},
        {"activation_classic4k", "classic4k", {Select(), Login(39, kA, kFF), Read(255), Read(240), Login(40, kA, kFF)}},
        {"login_good_and_bad_keys", "classic1k",
         {Select(), Login(1, kA, kFF), Read(4), Login(1, kA, kKeyB), Read(4), Select(), Login(1, kB, kFF), Read(4),
          Select(), Login(16, kA, kFF), Login(1, 0x11, kFF), Login(2, kA, kFF), Read(4), Read(8)}},
        {"reads_and_writes", "classic1k",
         {Select(), Login(1, kA, kFF), Write(4, kData), Read(4), Write(5, kData, 4), Write(64, kData), Read(64),
          Read(8), Login(0, kA, kFF), Write(0, kData), Write(1, kData), Read(1), Read(3)}},
        {"trailers_and_the_bricking_guard", "classic1k",
         {Select(), Login(1, kA, kFF), Write(7, "FF FF FF FF FF FF 00 00 00 69 FF FF FF FF FF FF"), Read(7),
          Write(7, kTrailerKeyB), Read(7), ChangeKey(1, kKeyA2), Read(7), ChangeKey(2, kKeyA2), Select(),
          Login(1, kA, kFF), Select(), Login(1, kA, kKeyA2), Write(7, kTrailer011), Read(7), ChangeKey(1, kKeyA3),
          Select(), Login(1, kB, kKeyB), Read(7), ChangeKey(1, kKeyA3), Select(), Login(1, kA, kKeyA3), Select(),
          Login(1, kB, kKeyB), Read(4)}},
        {"value_operations_and_overflow", "classic1k",
         {Select(), Login(1, kA, kFF), WriteValue(5, 100), ReadValue(5), Increment(5, 25), ReadValue(5),
          Decrement(5, 200), ReadValue(5), Read(5), Increment(5, -1), Decrement(5, -5), ReadValue(5),
          WriteValue(6, 2147483646), Increment(6, 5), ReadValue(6),
          WriteValue(6, -2147483647), Decrement(6, 2), ReadValue(6), ReadValue(4), ReadValue(7), Increment(7, 1),
          Login(0, kA, kFF), WriteValue(0, 1), Increment(0, 1), ReadValue(0)}},
        {"value_operations_4k_high_sectors", "classic4k",
         {Select(), Login(33, kA, kFF), WriteValue(150, 7), Increment(150, 3), ReadValue(150), Read(150),
          Decrement(150, 11), ReadValue(150), Read(159)}},
        {"ultralight_pages_and_locks", "ultralight",
         {Select(), Read(0), Write(4, "11 22 33 44", 4), Read(4), Write(5, kData, 16), Read(4), Write(1, kData, 4),
          Write(4, kData, 8), Read(16), Read(14), Write(3, "01 02 00 00", 4), Write(3, "10 00 00 00", 4), Read(3),
          // A refused page write (a NAK) sends the card back to idle: selected again.
          Write(2, "FF FF F0 00", 4), Read(2), Write(4, "AA BB CC DD", 4), Select(), Write(8, "AA BB CC DD", 4), Read(4),
          Login(0, kA, kFF), ReadValue(4), ChangeKey(0, kFF), Exchange("00 84 00 00 04")}},
        {"iso14443_4_exchanges", "dual",
         {Select(), Ats(), Ats(), Login(1, kA, kFF), Exchange("00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00"),
          Exchange("00 B0 81 00 00"), ExchangeHex("00b0 8100 04"), Exchange("00 B0 81 00 20"), Exchange(""),
          ExchangeHex("00 84 00 00 04"), Deselect(), Exchange("00 84 00 00 04"), Ats(), Select(), Login(1, kA, kFF),
          Read(4), Exchange("00 A4 00 0C 02 3F 00"), Read(4), Halt()}},
        {"bad_hex_text", "dual",
         {Select(), ExchangeHex(nullptr), ExchangeHex(""), ExchangeHex("   "), ExchangeHex("0"), ExchangeHex("0G"),
          ExchangeHex("0 084"), ExchangeHex("00 A4 00 0C 02 3F 00"),
          ExchangeHex("00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "0000000000000000000000000000000000000000000000000000000000")}},
        {"field_power", "classic1k",
         {Select(), Login(1, kA, kFF), PowerDown(), Read(4), Select(), PowerDown(), PowerUp(), Read(4), Select(),
          Login(1, kA, kFF), Read(4)}},
        {"reader_controls", "classic1k",
         {Firmware(), Beep(100), Beep(-1), BeepRepeat(3, 100, 100), Led(1, 3), Led(2, 0), Led(0, 0),
          EepromWrite(0, "41 42"), EepromRead(0, 2)},
         {{0, {BRISKOLT_OK, kVirtualReaderFirmware}, "the reader's own firmware text"},
          {7, {BRISKOLT_NOT_SUPPORTED, ""}, "a PC/SC reader has no user EEPROM"},
          {8, {BRISKOLT_NOT_SUPPORTED, ""}, "a PC/SC reader has no user EEPROM"}},
         true,
         {{0, {BRISKOLT_OK, kPn532Firmware}, "the chip's name and version as libnfc reports them"},
          {1, {BRISKOLT_NOT_SUPPORTED, ""}, kNoBuzzer},
          {3, {BRISKOLT_NOT_SUPPORTED, ""}, kNoBuzzer},
          {4, {BRISKOLT_NOT_SUPPORTED, ""}, kNoLed},
          {6, {BRISKOLT_NOT_SUPPORTED, ""}, kNoLed},
          {7, {BRISKOLT_NOT_SUPPORTED, ""}, kNoEeprom},
          {8, {BRISKOLT_NOT_SUPPORTED, ""}, kNoEeprom}}},
        // A reader without the vendor set: the fallbacks, and NOT_SUPPORTED
        // where there is none.
        {"basic_reader_classic1k", "classic1k",
         {Request(), Select(), Login(1, kA, kFF), WriteValue(5, 100), ReadValue(5), Increment(5, 1), Decrement(5, 1),
          Write(4, kData), Read(4), ChangeKey(1, kKeyA2), Halt(), Read(4), Select(), Login(1, kA, kKeyA2), Read(5),
          Firmware(), Beep(100), BeepRepeat(2, 100, 100), Led(1, 1), PowerDown(), Read(4), Select(), PowerUp(),
          Select(), Login(1, kA, kKeyA2), ReadValue(5)},
         {{0, {BRISKOLT_NOT_SUPPORTED, ""}, "no anticollision to read the ATQA from"},
          {5, {BRISKOLT_NOT_SUPPORTED, ""}, "no vendor value command, no direct transmit"},
          {6, {BRISKOLT_NOT_SUPPORTED, ""}, "no vendor value command, no direct transmit"},
          {15, {BRISKOLT_NOT_SUPPORTED, ""}, "no vendor firmware text, no vendor attributes"},
          {16, {BRISKOLT_NOT_SUPPORTED, ""}, "no vendor buzzer command"},
          {17, {BRISKOLT_NOT_SUPPORTED, ""}, "no vendor buzzer command"},
          {18, {BRISKOLT_NOT_SUPPORTED, ""}, "no vendor LED command"}},
         false,
         {{15, {BRISKOLT_OK, kPn532Firmware}, "the chip's name and version as libnfc reports them"},
          {16, {BRISKOLT_NOT_SUPPORTED, ""}, kNoBuzzer},
          {17, {BRISKOLT_NOT_SUPPORTED, ""}, kNoBuzzer},
          {18, {BRISKOLT_NOT_SUPPORTED, ""}, kNoLed}}},
        {"basic_reader_dual", "dual",
         {Select(), Ats(), Exchange("00 A4 00 0C 02 3F 00"), Login(1, kA, kFF), Deselect(), Exchange("00 84 00 00 04"),
          Select(), Login(1, kA, kFF), Ats()},
         {{0, {BRISKOLT_OK, "5C 73 9E B4 / SAK 20"}, "the SAK from the ATR: an ISO 14443-4 card"},
          {1, {BRISKOLT_OK, "54 45 4C 56 4F 52 49 4E"}, "the ATS's historical bytes by GET DATA, not the whole ATS"},
          {3, {BRISKOLT_NOT_SUPPORTED, ""}, "SAK 20 tells of no Classic memory"},
          {6, {BRISKOLT_OK, "5C 73 9E B4 / SAK 20"}, "the SAK from the ATR: an ISO 14443-4 card"},
          {7, {BRISKOLT_NOT_SUPPORTED, ""}, "SAK 20 tells of no Classic memory"},
          {8, {BRISKOLT_OK, "54 45 4C 56 4F 52 49 4E"}, "the ATS's historical bytes by GET DATA, not the whole ATS"}},
         false},
    };
}

// A documented reader's own differences: at that step of that sequence the
// PC/SC library's outcome on the profile is the listed one. Steps not listed
// keep the vendor reader's expectation.
struct ProfileDifference {
    const char* sequence;
    size_t step;
    Outcome outcome;
    const char* why;
};

struct ProfileRun {
    const char* profile;
    std::vector<ProfileDifference> differences;
};

// Each documented reader (vreader/README.md, "Reader profiles"), and where
// the PC/SC library's outcome on it differs from its outcome on this
// program's own reader.
std::vector<ProfileRun> ProfileRuns() {
    const Outcome unsupported{BRISKOLT_NOT_SUPPORTED, ""};
    const char* noPn53x = "no PN53x behind the reader: no anticollision to read the ATQA from";
    const char* sakFromAtr = "the SAK from the ATR: an ISO 14443-4 card (no PN53x, no GET DATA for the SAK)";
    const char* noClassic = "SAK 20 tells of no Classic memory";
    const char* historical = "the historical bytes (from the ATR or GET DATA), not the whole ATS";
    const char* noFirmware = "no firmware text this reader gives without escape";
    const char* noBuzzerLed = "no buzzer or LED command this reader takes without escape";
    // A reader with no PN53x, no firmware text, no buzzer and no LED command.
    const auto without = [&](const char* profile, bool ledAndBuzzer, std::vector<ProfileDifference> own) {
        std::vector<ProfileDifference> d{
            {"activation_classic1k", 0, unsupported, noPn53x},
            {"activation_classic1k", 2, unsupported, noPn53x},
            {"activation_classic1k", 3, {BRISKOLT_OK, ""}, "no PN53x to send HLTA: the library sets the card aside"},
            {"activation_classic1k", 10, unsupported, noPn53x},
            {"reader_controls", 0, unsupported, noFirmware},
        };
        if (!ledAndBuzzer) {
            for (size_t step : {1, 3, 4, 6}) {
                d.push_back({"reader_controls", step, unsupported, noBuzzerLed});
            }
        }
        d.insert(d.end(), own.begin(), own.end());
        return ProfileRun{profile, d};
    };
    // The dual card seen through its ATR alone.
    const std::vector<ProfileDifference> dualByAtr{
        {"iso14443_4_exchanges", 0, {BRISKOLT_OK, "5C 73 9E B4 / SAK 20"}, sakFromAtr},
        {"iso14443_4_exchanges", 1, {BRISKOLT_OK, "54 45 4C 56 4F 52 49 4E"}, historical},
        {"iso14443_4_exchanges", 2, {BRISKOLT_OK, "54 45 4C 56 4F 52 49 4E"}, historical},
        {"iso14443_4_exchanges", 3, unsupported, noClassic},
        {"iso14443_4_exchanges", 13, {BRISKOLT_OK, "5C 73 9E B4 / SAK 20"}, sakFromAtr},
        {"iso14443_4_exchanges", 14, unsupported, noClassic},
        {"iso14443_4_exchanges", 15, unsupported, noClassic},
        {"iso14443_4_exchanges", 17, unsupported, noClassic},
        {"bad_hex_text", 0, {BRISKOLT_OK, "5C 73 9E B4 / SAK 20"}, sakFromAtr},
    };
    // A DESFire's ATS seen through a reader without a PN53x: its one historical byte.
    const auto desfireAts = [&](const char* why) {
        return std::vector<ProfileDifference>{{"desfire_ev1", 1, {BRISKOLT_OK, "80"}, why}};
    };
    const auto with = [](std::vector<ProfileDifference> a, const std::vector<ProfileDifference>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const char* noValue = "no value command documented for this reader";
    const char* valueUnchanged = "the value stays as the refused command left it";
    const char* feitianWord = "69 00: the maker names no word for this failure (command not allowed)";
    return {
        {"acr122u", {{"reader_controls", 0, {BRISKOLT_OK, "ACR122U201"}, "the reader's own firmware text"}}},
        {"acr122u-fw1", {{"reader_controls", 0, {BRISKOLT_OK, "ACR122U101"}, "the reader's own firmware text"}}},
        without("part3-strict", false,
                with(with(dualByAtr, desfireAts(historical)), {{"login_good_and_bad_keys", 7, {BRISKOLT_NOT_AUTHENTICATED, ""},
                                  "69 82 for an access the access bits refuse, as for no authentication"}})),
        without("acr1252u", true, with(dualByAtr, desfireAts(historical))),
        without("feitian-r502", false,
                with(desfireAts(historical), {{"iso14443_4_exchanges", 1, {BRISKOLT_OK, "54 45 4C 56 4F 52 49 4E"}, historical},
                 {"iso14443_4_exchanges", 2, {BRISKOLT_OK, "54 45 4C 56 4F 52 49 4E"}, historical},
                 {"login_good_and_bad_keys", 3, unsupported, feitianWord},
                 {"login_good_and_bad_keys", 4, {BRISKOLT_NOT_AUTHENTICATED, ""}, feitianWord},
                 {"login_good_and_bad_keys", 7, unsupported, feitianWord},
                 {"trailers_and_the_bricking_guard", 10, unsupported, feitianWord},
                 {"ultralight_pages_and_locks", 15, unsupported, feitianWord}})),
        without("omnikey-5422", false,
                with(with(dualByAtr, desfireAts(historical)),
                     {{"value_operations_and_overflow", 4, unsupported, noValue},
                      {"value_operations_and_overflow", 5, {BRISKOLT_OK, "64 00 00 00"}, valueUnchanged},
                      {"value_operations_and_overflow", 6, unsupported, noValue},
                      {"value_operations_and_overflow", 7, {BRISKOLT_OK, "64 00 00 00"}, valueUnchanged},
                      {"value_operations_and_overflow", 8,
                       {BRISKOLT_OK, "64 00 00 00 9B FF FF FF 64 00 00 00 05 FA 05 FA"}, valueUnchanged},
                      {"value_operations_and_overflow", 11, {BRISKOLT_OK, "64 00 00 00"}, valueUnchanged},
                      {"value_operations_and_overflow", 13, unsupported, noValue},
                      {"value_operations_and_overflow", 16, unsupported, noValue},
                      {"value_operations_4k_high_sectors", 3, unsupported, noValue},
                      {"value_operations_4k_high_sectors", 4, {BRISKOLT_OK, "07 00 00 00"}, valueUnchanged},
                      {"value_operations_4k_high_sectors", 5,
                       {BRISKOLT_OK, "07 00 00 00 F8 FF FF FF 07 00 00 00 96 69 96 69"}, valueUnchanged},
                      {"value_operations_4k_high_sectors", 6, unsupported, noValue},
                      {"value_operations_4k_high_sectors", 7, {BRISKOLT_OK, "07 00 00 00"}, valueUnchanged}})),
    };
}

struct ProfiledSequence {
    Sequence sequence;
    const char* profile = "vendor";
    std::vector<Difference> differences;  // the PC/SC library's, on this profile
};

void PrintTo(const ProfiledSequence& r, std::ostream* os) { *os << r.profile << "/" << r.sequence.name; }

// The vendor reader with every sequence (and the libnfc library beside it);
// each documented reader with the sequences a vendor set may serve, its own
// differences replacing the vendor reader's at their steps.
std::vector<ProfiledSequence> Runs() {
    std::vector<ProfiledSequence> runs;
    for (const Sequence& sequence : Sequences()) {
        runs.push_back({sequence, "vendor", sequence.differences});
    }
    for (const ProfileRun& profile : ProfileRuns()) {
        for (const Sequence& sequence : Sequences()) {
            if (!sequence.vendorCommands || sequence.leaveAfterFrames >= 0) {
                continue;
            }
            std::vector<Difference> differences;
            for (const ProfileDifference& d : profile.differences) {
                if (std::string(d.sequence) == sequence.name) {
                    differences.push_back({d.step, d.outcome, d.why});
                }
            }
            for (const Difference& d : sequence.differences) {
                const bool replaced = std::any_of(differences.begin(), differences.end(),
                                                  [&d](const Difference& own) { return own.step == d.step; });
                if (!replaced) {
                    differences.push_back(d);
                }
            }
            runs.push_back({sequence, profile.profile, differences});
        }
    }
    return runs;
}

class PcscDifferentialTest : public ::testing::TestWithParam<ProfiledSequence> {};

// One library's outcome at step i against the simulator's.
void ExpectAsListed(const char* library, const std::vector<Difference>& differences, size_t i, const Call& call,
                    const Outcome& outcome, const Outcome& simulated) {
    const auto difference = std::find_if(differences.begin(), differences.end(),
                                         [i](const Difference& d) { return d.step == i; });
    if (difference == differences.end()) {
        EXPECT_EQ(outcome, simulated) << library << ", step " << i << ": " << call.name;
    } else {
        EXPECT_EQ(outcome, difference->outcome)
            << library << ", step " << i << ": " << call.name << " (" << difference->why << ")";
        EXPECT_NE(outcome, simulated) << library << ", step " << i << ": " << call.name
                                      << " is listed as a difference but agrees";
    }
}

TEST_P(PcscDifferentialTest, OutcomesAgreeExceptTheListedDifferences) {
    const ProfiledSequence& run = GetParam();
    const Sequence& sequence = run.sequence;
    LiveReaders live;
    const std::string error =
        live.Start({sequence.card, sequence.vendorCommands, run.profile, sequence.leaveAfterFrames});
    ASSERT_TRUE(error.empty()) << error;
    const bool ownReader = std::string(run.profile) == "vendor";
    // A card leaving the field: the simulator in process, whose card can be told.
    std::unique_ptr<nfc_test::SimulatorApi> leavingSim;
    std::vector<std::string> pn532Options;
    if (sequence.leaveAfterFrames >= 0) {
        leavingSim = std::make_unique<nfc_test::SimulatorApi>(sim::CardKind{sequence.card});
        leavingSim->Card().LeaveAfterFrames(sequence.leaveAfterFrames);
        pn532Options = {"--leave-after-frames", std::to_string(sequence.leaveAfterFrames)};
    }
    reader::ReaderApi& simulated = leavingSim ? static_cast<reader::ReaderApi&>(*leavingSim) : live.Sim();
    // The libnfc library reads BRISKOLT_NFC_DEVICE, set by the PN532's
    // fixture, at its first call; it runs beside this program's own reader only.
    std::unique_ptr<nfc_test::VirtualPn532> pn532;
    std::unique_ptr<reader::DynamicLibraryReader> nfc;
    if (ownReader) {
        pn532 = std::make_unique<nfc_test::VirtualPn532>(sequence.card, pn532Options);
        nfc = std::make_unique<reader::DynamicLibraryReader>(TELVORIN_NFC_LIBRARY, -1);
        ASSERT_TRUE(nfc->Loaded()) << nfc->Error();
    }
    const std::string library = std::string("PC/SC on ") + run.profile;
    for (size_t i = 0; i < sequence.calls.size(); ++i) {
        const Call& call = sequence.calls[i];
        const Outcome sim = call.run(simulated);
        ExpectAsListed(library.c_str(), run.differences, i, call, call.run(live.Pcsc()), sim);
        if (nfc) {
            ExpectAsListed("libnfc", sequence.nfcDifferences, i, call, call.run(*nfc), sim);
        }
    }
}

// Names: the sequence's for the vendor reader (as they have always been),
// profile_sequence for a documented reader.
INSTANTIATE_TEST_SUITE_P(Sequences, PcscDifferentialTest, ::testing::ValuesIn(Runs()), [](const auto& info) {
    std::string name = info.param.sequence.name;
    if (std::string(info.param.profile) != "vendor") {
        name = std::string(info.param.profile) + "_" + name;
        std::replace(name.begin(), name.end(), '-', '_');
    }
    return name;
});

}  // namespace
}  // namespace pcsc_live
