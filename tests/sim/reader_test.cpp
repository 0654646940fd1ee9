// SPDX-License-Identifier: Apache-2.0
// The reader itself: field power, firmware version, LED and buzzer, EEPROM,
// and the configuration read from its environment variables. (Null pointers
// and the field's checks are the conformance table's, tests/conformance/.)
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sim/model/sim_config.h"
#include "tests/sim/sim_test_reader.h"

namespace sim::test {
namespace {

// What every card operation answers with the field off is the conformance
// table's (tests/conformance/); the simulated reader's own functions still
// answer.
TEST(Power, TheReaderStillAnswersWhileTheFieldIsOff) {
    TestReader reader(CardKind{"dual"});
    ASSERT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK);
    ASSERT_EQ(reader.sim.ReaderPowerDown(), BRISKOLT_OK);
    ASSERT_EQ(reader.sim.ReaderPowerDown(), BRISKOLT_OK) << "whatever the state";

    Simulator& s = reader.sim;
    uint8_t buf[256]{};
    uint8_t len = 0;
    EXPECT_EQ(s.CardRead(4, buf, &len), BRISKOLT_POWERED_DOWN);
    char version[25];
    EXPECT_EQ(s.GetFirmwareVersion(version), BRISKOLT_OK);
    EXPECT_EQ(s.EepromRead(0, 1, buf), BRISKOLT_OK);
    EXPECT_EQ(s.ReaderSetLed(1, 3), BRISKOLT_OK);
    EXPECT_EQ(s.ReaderBeep(10), BRISKOLT_OK);

    ASSERT_EQ(s.ReaderPowerUp(), BRISKOLT_OK);
    ASSERT_EQ(s.ReaderPowerUp(), BRISKOLT_OK);
    EXPECT_EQ(reader.State(), CardState::Idle);
    EXPECT_EQ(reader.Open(1, kKeyA), BRISKOLT_OK);
}

TEST(FirmwareVersion, FitsTheBufferWithItsTerminator) {
    TestReader reader(CardKind{"none"});
    char version[26];
    std::memset(version, 'x', sizeof version);
    ASSERT_EQ(reader.sim.GetFirmwareVersion(version), BRISKOLT_OK);
    EXPECT_STREQ(version, "Briskolt sim 1.0.0");
    EXPECT_EQ(version[25], 'x') << "nothing past 25 bytes";
}

TEST(Indicators, RefusedSettingsKeepTheLastState) {
    TestReader reader(CardKind{"none"});
    Simulator& s = reader.sim;
    ASSERT_EQ(s.ReaderSetLed(1, 7), BRISKOLT_OK);
    EXPECT_EQ(s.ReaderSetLed(2, 1), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(s.ReaderSetLed(0, -1), BRISKOLT_BAD_ARGUMENT);
    EXPECT_TRUE(s.Led().on);
    EXPECT_EQ(s.Led().value, 7);
    ASSERT_EQ(s.ReaderSetLed(0, 0), BRISKOLT_OK);
    EXPECT_FALSE(s.Led().on);

    ASSERT_EQ(s.ReaderBeep(40), BRISKOLT_OK);
    EXPECT_EQ(s.ReaderBeep(-1), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(s.Buzzer().beepMs, 40);
    ASSERT_EQ(s.ReaderBeepRepeat(3, 500, 250), BRISKOLT_OK);
    EXPECT_EQ(s.ReaderBeepRepeat(2, -1, 0), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(s.ReaderBeepRepeat(2, 0, -1), BRISKOLT_BAD_ARGUMENT);
    EXPECT_EQ(s.Buzzer().repeatCount, 3);
    EXPECT_EQ(s.Buzzer().repeatOnMs, 500);
    EXPECT_EQ(s.Buzzer().repeatOffMs, 250);
}

TEST(Eeprom, BoundsAndLengths) {
    struct Case {
        bool write;
        uint16_t address;
        int32_t length;
        ReaderStatus status;
    };
    const Case cases[] = {
        {true, 0, 0, BRISKOLT_OK},           {true, 1000, 24, BRISKOLT_OK},
        {true, 1024, 0, BRISKOLT_OK},        {true, 1001, 24, BRISKOLT_ADDRESS_RANGE},
        {true, 1025, 0, BRISKOLT_ADDRESS_RANGE}, {true, 0, -1, BRISKOLT_BAD_ARGUMENT},
        {true, 65535, INT32_MAX, BRISKOLT_ADDRESS_RANGE},
        {false, 1004, 20, BRISKOLT_OK},      {false, 1005, 20, BRISKOLT_ADDRESS_RANGE},
        {false, 0, 21, BRISKOLT_BAD_ARGUMENT}, {false, 1024, 0, BRISKOLT_OK},
    };
    TestReader reader(CardKind{"none"});
    const std::vector<uint8_t> source(64, 0x5A);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.write ? "write " : "read ") << c.address << "+" << c.length);
        uint8_t out[21];
        std::memset(out, 0xCC, sizeof out);
        const ReaderStatus s = c.write ? reader.sim.EepromWrite(c.address, c.length, source.data())
                                       : reader.sim.EepromRead(c.address, static_cast<uint8_t>(c.length), out);
        EXPECT_EQ(s, c.status);
        EXPECT_EQ(out[20], 0xCC) << "never past the 20-byte buffer";
    }
}

TEST(Eeprom, StartsZeroAndKeepsWhatIsWritten) {
    TestReader reader(CardKind{"none"});
    uint8_t out[20];
    ASSERT_EQ(reader.sim.EepromRead(100, 20, out), BRISKOLT_OK);
    EXPECT_EQ(std::count(out, out + 20, 0), 20);
    const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(reader.sim.EepromWrite(1019, 5, text), BRISKOLT_OK);
    ASSERT_EQ(reader.sim.ReaderPowerDown(), BRISKOLT_OK);
    ASSERT_EQ(reader.sim.EepromRead(1018, 6, out), BRISKOLT_OK);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0, 'h', 'e', 'l', 'l', 'o'}));
}

TEST(Configuration, EnvironmentValues) {
    using std::chrono::milliseconds;
    struct Case {
        const char* card;
        const char* latency;
        CardKind kind;
        milliseconds wait;
        size_t warnings;
    };
    const Case cases[] = {
        {nullptr, nullptr, CardKind{"dual"}, milliseconds(0), 0},
        {"", "", CardKind{"dual"}, milliseconds(0), 0},
        {"classic1k", "0", CardKind{"classic1k"}, milliseconds(0), 0},
        {"Classic4K", "25", CardKind{"classic4k"}, milliseconds(25), 0},
        {"ULTRALIGHT", "10000", CardKind{"ultralight"}, milliseconds(10000), 0},
        {"none", nullptr, CardKind{"none"}, milliseconds(0), 0},
        {"dual", nullptr, CardKind{"dual"}, milliseconds(0), 0},
        {"classic", "10001", CardKind{"none"}, milliseconds(0), 2},
        {"dual ", "-5", CardKind{"none"}, milliseconds(0), 2},
        {"classic1k", "12ms", CardKind{"classic1k"}, milliseconds(0), 1},
        {"classic1k", "99999999999999999999", CardKind{"classic1k"}, milliseconds(0), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.card ? c.card : "(unset)") << " / "
                                          << (c.latency ? c.latency : "(unset)"));
        std::vector<std::string> warnings;
        const SimConfig config = ParseConfig(c.card, c.latency, warnings);
        EXPECT_EQ(config.card, c.kind);
        EXPECT_EQ(config.latency, c.wait);
        EXPECT_EQ(warnings.size(), c.warnings);
    }
}

}  // namespace
}  // namespace sim::test
