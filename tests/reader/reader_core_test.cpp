// SPDX-License-Identifier: Apache-2.0
// The reader core over a scripted wire: what a card's refusal becomes in
// each operation, that a library's own status comes out unchanged, the
// commands a derived operation sends, and the locking. The checks the core
// answers before anything is sent are the conformance table's
// (tests/conformance/), run on every library.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "card/access_conditions.h"
#include "card/value_block.h"
#include "reader/reader_core.h"
#include "reader/reader_status.h"

namespace {

using namespace std::chrono_literals;

// Every command answers OK, or what answers[command] says; reads give a
// value block of 5.
class ScriptedWire final : public reader::ReaderCore {
public:
    explicit ScriptedWire(uint8_t sak, Options options = {}) : ReaderCore(options), sak_(sak) {}

    std::map<std::string, reader::WireStatus> answers;
    std::vector<std::string> sent;
    std::function<void()> insideField;  // runs while a field switch holds the reader
    reader::Capabilities capabilities{.valueStep = reader::Offer::kYes};

private:
    reader::Capabilities WireCapabilities() const override { return capabilities; }
    ReaderStatus WireFirmware(std::string& text) override {
        text = "scripted";
        return Send("FIRMWARE");
    }
    ReaderStatus WireBeep(int32_t) override { return Send("BEEP"); }
    ReaderStatus WireBeepRepeat(uint8_t, int32_t, int32_t) override { return Send("BEEPS"); }
    ReaderStatus WireLed(bool, int32_t) override { return Send("LED"); }
    ReaderStatus WireEepromRead(uint16_t, std::span<uint8_t>) override { return Send("EEPROM"); }
    ReaderStatus WireEepromWrite(uint16_t, std::span<const uint8_t>) override { return Send("EEPROM"); }

    reader::WireStatus Send(const std::string& command) {
        sent.push_back(command);
        const auto it = answers.find(command);
        return it == answers.end() ? BRISKOLT_OK : it->second;
    }

    reader::WireStatus WireRequest(uint16_t& atqa) override {
        atqa = 0x0004;
        return Send("REQA");
    }
    reader::WireStatus WireSelect(bool, reader::CardFacts& card) override {
        const uint8_t uid[] = {0x11, 0x22, 0x33, 0x44};
        card = reader::FactsFromSak(uid, sak_);
        return Send("SELECT");
    }
    reader::WireStatus WireHalt() override { return Send("HLTA"); }
    reader::WireStatus WireAuthenticate(int, card::KeyType, std::span<const uint8_t, 6>) override {
        return Send("AUTH");
    }
    reader::WireStatus WireReadBlock(int block, std::array<uint8_t, 16>& out) override {
        out = card::EncodeValueBlock(5, static_cast<uint8_t>(block));
        return Send("READ");
    }
    reader::WireStatus WireWriteBlock(int, std::span<const uint8_t>) override { return Send("WRITE"); }
    reader::WireStatus WireValueStep(int, card::ValueChange, int32_t) override { return Send("STEP"); }
    reader::WireStatus WireActivate(std::vector<uint8_t>& ats) override {
        ats = {0x01};
        return Send("RATS");
    }
    reader::WireStatus WireExchange(std::span<const uint8_t>, std::vector<uint8_t>& response) override {
        response = {0x90, 0x00};
        return Send("APDU");
    }
    reader::WireStatus WireDeselect() override { return Send("DESELECT"); }
    ReaderStatus WireField(bool) override {
        if (insideField) {
            insideField();
        }
        return Send("FIELD");
    }

    uint8_t sak_;
};

constexpr uint8_t kClassic = 0x08;
constexpr uint8_t kUltralight = 0x00;
constexpr uint8_t kDual = 0x28;
const uint8_t kKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

ReaderStatus Select(ScriptedWire& r) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    return r.CardSelect(uid, &sak, &length);
}
ReaderStatus LoginTo(ScriptedWire& r, int sector) {
    return r.MifareLogin(static_cast<uint8_t>(sector), BRISKOLT_KEY_TYPE_A, kKey);
}
ReaderStatus Login(ScriptedWire& r) { return LoginTo(r, 1); }
ReaderStatus Read(ScriptedWire& r, int block) {
    uint8_t data[BRISKOLT_CARD_READ_SIZE];
    uint8_t length = 0;
    return r.CardRead(block, data, &length);
}
ReaderStatus Write(ScriptedWire& r, int block, int count = 16, uint8_t fill = 0) {
    uint8_t data[BRISKOLT_BLOCK_SIZE];
    std::fill(std::begin(data), std::end(data), fill);
    return r.CardWrite(block, data, count);
}
ReaderStatus Increment(ScriptedWire& r, int block, int32_t amount) {
    uint8_t data[BRISKOLT_BLOCK_SIZE]{};
    card::WriteInt32Le(amount, data);
    return r.MifareIncrement(block, data);
}
ReaderStatus Ats(ScriptedWire& r) {
    uint8_t ats[BRISKOLT_ATS_SIZE];
    uint8_t length = 0;
    return r.ProGetAts(ats, &length);
}
ReaderStatus Apdu(ScriptedWire& r) {
    const uint8_t command[] = {0x00, 0x84, 0x00, 0x00, 0x08};
    uint8_t response[BRISKOLT_RESPONSE_SIZE];
    uint8_t length = 0;
    return r.ProExchange(command, sizeof command, response, &length);
}

struct Case {
    const char* name;
    uint8_t sak;
    std::map<std::string, reader::WireStatus> answers;
    std::function<void(ScriptedWire&)> setUp;  // must succeed
    std::function<ReaderStatus(ScriptedWire&)> operation;
    ReaderStatus expected;
    std::vector<std::string> sentByOperation;  // what reached the wire, in order
};

void SelectAndLogin(ScriptedWire& r) {
    ASSERT_EQ(Select(r), BRISKOLT_OK);
    ASSERT_EQ(Login(r), BRISKOLT_OK);
}

TEST(ReaderCore, EachOperationNamesARefusalAndKeepsToItsChecks) {
    const auto refused = reader::kRefused;
    const auto none = [](ScriptedWire&) {};
    const auto select = [](ScriptedWire& r) { ASSERT_EQ(Select(r), BRISKOLT_OK); };
    const Case cases[] = {
        // A refusal, as each operation names it.
        {"request_silent", kClassic, {{"REQA", refused}}, none, [](ScriptedWire& r) { uint8_t a[2]; return r.MifareRequest(a); }, BRISKOLT_NO_CARD, {"REQA"}},
        {"select_silent", kClassic, {{"SELECT", refused}}, none, Select, BRISKOLT_NO_CARD, {"SELECT"}},
        {"login_refused", kClassic, {{"AUTH", refused}}, select, Login, BRISKOLT_AUTH_FAILED, {"AUTH"}},
        {"read_refused", kClassic, {{"READ", refused}}, SelectAndLogin, [](ScriptedWire& r) { return Read(r, 4); }, BRISKOLT_ACCESS_DENIED, {"READ"}},
        {"classic_write_refused", kClassic, {{"WRITE", refused}}, SelectAndLogin, [](ScriptedWire& r) { return Write(r, 4); }, BRISKOLT_ACCESS_DENIED, {"WRITE"}},
        {"ultralight_page_locked", kUltralight, {{"WRITE", refused}}, select, [](ScriptedWire& r) { return Write(r, 4, 4); }, BRISKOLT_READ_ONLY, {"WRITE"}},
        {"value_step_refused", kClassic, {{"STEP", refused}}, SelectAndLogin, [](ScriptedWire& r) { return Increment(r, 5, 1); }, BRISKOLT_ACCESS_DENIED, {"READ", "STEP"}},
        {"rats_refused", kDual, {{"RATS", refused}}, select, Ats, BRISKOLT_NOT_ISO14443_4, {"RATS"}},
        {"apdu_unanswered", kDual, {{"APDU", refused}}, select, Apdu, BRISKOLT_NO_CARD, {"APDU"}},
        // A library's own status comes out as it is.
        {"library_status_on_read", kClassic, {{"READ", BRISKOLT_PCSC_TRANSPORT}}, SelectAndLogin, [](ScriptedWire& r) { return Read(r, 4); }, BRISKOLT_PCSC_TRANSPORT, {"READ"}},
        {"library_status_on_login", kClassic, {{"AUTH", BRISKOLT_DEVICE_LOST}}, select, Login, BRISKOLT_DEVICE_LOST, {"AUTH"}},
        // The default value change reads the block first: an overflow is
        // found before the card changes anything.
        {"overflow_read_first", kClassic, {}, SelectAndLogin, [](ScriptedWire& r) { return Increment(r, 5, INT32_MAX); }, BRISKOLT_VALUE_OVERFLOW, {"READ"}},
        // An exchange needs only a selected card, and leaves RATS to the ATS.
        {"ats_once_per_selection", kDual, {}, [](ScriptedWire& r) { ASSERT_EQ(Select(r), BRISKOLT_OK); ASSERT_EQ(Apdu(r), BRISKOLT_OK); }, Ats, BRISKOLT_OK, {"RATS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWire r(c.sak);
        c.setUp(r);
        r.answers = c.answers;
        r.sent.clear();
        EXPECT_EQ(c.operation(r), c.expected);
        EXPECT_EQ(r.sent, c.sentByOperation);
    }
}

// Holds the reader inside a field switch on another thread until released.
struct HeldReader {
    std::promise<void> entered;
    std::promise<void> release;
    std::future<ReaderStatus> holder;
    std::atomic<bool> first{true};

    explicit HeldReader(ScriptedWire& r) {
        std::shared_future<void> released = release.get_future().share();
        r.insideField = [this, released] {
            if (first.exchange(false)) {  // only the first field switch is held
                entered.set_value();
                released.wait();
            }
        };
        holder = std::async(std::launch::async, [&r] { return r.ReaderPowerDown(); });
        entered.get_future().wait();
    }
};

TEST(ReaderCore, CallsAreSerialised) {
    ScriptedWire r(kClassic);
    HeldReader held(r);
    auto second = std::async(std::launch::async, [&r] { return r.ReaderPowerUp(); });
    EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout) << "the second call ran beside the first";
    held.release.set_value();
    EXPECT_EQ(held.holder.get(), BRISKOLT_OK);
    EXPECT_EQ(second.get(), BRISKOLT_OK);
    EXPECT_TRUE(r.FieldOn()) << "the second call came last";
}

TEST(ReaderCore, ABoundedWaitForTheLockAnswersTheLibrarysStatus) {
    reader::ReaderCore::Options options;
    options.lockWait = 20ms;
    options.lockTimeoutStatus = BRISKOLT_DEVICE_TIMEOUT;
    ScriptedWire r(kClassic, options);
    HeldReader held(r);
    char version[BRISKOLT_VERSION_SIZE];
    EXPECT_EQ(r.GetFirmwareVersion(version), BRISKOLT_DEVICE_TIMEOUT);
    held.release.set_value();
    EXPECT_EQ(held.holder.get(), BRISKOLT_OK);
    EXPECT_EQ(r.GetFirmwareVersion(version), BRISKOLT_NOT_SUPPORTED) << "free again";
}

// What the wire declares decides: a function it does not offer answers
// NOT_SUPPORTED (after the argument checks) with nothing sent; one offered,
// or offered by some readers, goes to the wire.
TEST(ReaderCore, DeclaredCapabilitiesDecideWhatReachesTheWire) {
    using reader::Offer;
    char version[BRISKOLT_VERSION_SIZE];
    uint8_t eeprom[BRISKOLT_EEPROM_READ_SIZE] = {};
    struct Function {
        const char* name;
        Offer reader::Capabilities::*offer;
        std::function<ReaderStatus(ScriptedWire&)> call;
        std::function<ReaderStatus(ScriptedWire&)> badCall;  // an argument refused whatever is offered
        std::vector<std::string> sent;                      // by the call when offered
    };
    const Function functions[] = {
        {"firmware", &reader::Capabilities::firmwareVersion, [&](auto& r) { return r.GetFirmwareVersion(version); },
         [](auto& r) { return r.GetFirmwareVersion(nullptr); }, {"FIRMWARE"}},
        {"beep", &reader::Capabilities::beep, [](auto& r) { return r.ReaderBeep(100); },
         [](auto& r) { return r.ReaderBeep(-1); }, {"BEEP"}},
        {"beeps", &reader::Capabilities::beep, [](auto& r) { return r.ReaderBeepRepeat(2, 50, 50); },
         [](auto& r) { return r.ReaderBeepRepeat(2, -1, 50); }, {"BEEPS"}},
        {"led", &reader::Capabilities::led, [](auto& r) { return r.ReaderSetLed(1, 2); },
         [](auto& r) { return r.ReaderSetLed(2, 2); }, {"LED"}},
        {"eeprom read", &reader::Capabilities::eeprom, [&](auto& r) { return r.EepromRead(0, 4, eeprom); },
         [&](auto& r) { return r.EepromRead(0, BRISKOLT_EEPROM_READ_SIZE + 1, eeprom); }, {"EEPROM"}},
        {"eeprom write", &reader::Capabilities::eeprom, [&](auto& r) { return r.EepromWrite(0, 4, eeprom); },
         [&](auto& r) { return r.EepromWrite(0, -1, eeprom); }, {"EEPROM"}},
        {"increment", &reader::Capabilities::valueStep,
         [](auto& r) {
             EXPECT_EQ(Select(r), BRISKOLT_OK);
             EXPECT_EQ(Login(r), BRISKOLT_OK);
             return Increment(r, 5, 1);
         },
         [](auto& r) { return Increment(r, 5, -1); }, {"SELECT", "AUTH", "READ", "STEP"}},
    };
    for (const Function& f : functions) {
        for (const Offer offer : {Offer::kNo, Offer::kYes, Offer::kByReader}) {
            SCOPED_TRACE(std::string(f.name) + " offered " + std::to_string(static_cast<int>(offer)));
            ScriptedWire r(kClassic);
            r.capabilities = {};
            r.capabilities.*f.offer = offer;
            EXPECT_EQ(f.badCall(r), BRISKOLT_BAD_ARGUMENT);
            EXPECT_TRUE(r.sent.empty());
            const ReaderStatus s = f.call(r);
            if (offer == Offer::kNo) {
                EXPECT_EQ(s, BRISKOLT_NOT_SUPPORTED);
                EXPECT_EQ(std::count(r.sent.begin(), r.sent.end(), f.sent.back()), 0);
            } else {
                EXPECT_EQ(s, BRISKOLT_OK);
                EXPECT_EQ(r.sent, f.sent);
            }
        }
    }
}

// The declared capabilities as the wire gives them, and the family of the
// card selected last, kept while it is halted.
TEST(ReaderCore, DeclaredCapabilitiesAndTheSelectedCardsFamily) {
    ScriptedWire classic(kClassic);
    classic.capabilities = {.firmwareVersion = reader::Offer::kYes, .beep = reader::Offer::kByReader};
    EXPECT_EQ(classic.DeclaredCapabilities(), classic.capabilities);

    struct Case {
        uint8_t sak;
        const char* name;
    };
    for (const Case c : {Case{kClassic, "MIFARE Classic 1K"}, Case{kUltralight, "MIFARE Ultralight"},
                         Case{0x18, "MIFARE Classic 4K"}}) {
        ScriptedWire r(c.sak);
        EXPECT_FALSE(r.SelectedCard().has_value()) << "before any select";
        ASSERT_EQ(Select(r), BRISKOLT_OK);
        ASSERT_TRUE(r.SelectedCard().has_value());
        EXPECT_EQ(r.SelectedCard()->type.name, c.name);
        ASSERT_EQ(r.MifareHalt(), BRISKOLT_OK);
        ASSERT_TRUE(r.SelectedCard().has_value()) << "kept while halted";
        EXPECT_EQ(r.SelectedCard()->type.name, c.name);
    }
}

}  // namespace
