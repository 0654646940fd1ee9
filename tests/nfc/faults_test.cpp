// SPDX-License-Identifier: Apache-2.0
// The libnfc library when its device fails: a reader that dies in the middle
// of the console's soak test, one that stops answering and comes back, and a
// connection string that names no device. Every call ends with a status
// within a second (the library's bound), and nothing crashes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "console/control_ids.h"
#include "tests/support/fake_form.h"
#include "nfc/nfc_reader.h"
#include "reader/reader_status.h"
#include "reader/status_names.h"
#include "console/telvorin_console.h"
#include "tests/nfc/virtual_pn532.h"

namespace nfc_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(1);

// How long one call takes, and its status.
template <typename Call>
std::pair<ReaderStatus, Clock::duration> Timed(Call call) {
    const auto start = Clock::now();
    const ReaderStatus status = call();
    return {status, Clock::now() - start};
}

ReaderStatus SelectCard(reader::ReaderApi& reader) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    return reader.CardSelect(uid, &sak, &length);
}

// Hands every call on; before the exchange numbered trigger, runs the event.
class ExchangeTrigger final : public reader::ReaderApi {
public:
    ExchangeTrigger(reader::ReaderApi& inner, int trigger, std::function<void()> event)
        : inner_(inner), trigger_(trigger), event_(std::move(event)) {}

    Clock::duration triggeredCallTook{};

#define NFC_TEST_FORWARD(name, params, args) \
    ReaderStatus name params override { return Forward([&] { return inner_.name args; }, #name); }
    BRISKOLT_OPERATIONS(NFC_TEST_FORWARD)
#undef NFC_TEST_FORWARD

private:
    template <typename Call>
    ReaderStatus Forward(Call call, std::string_view name) {
        if (name != "ProExchange" || exchanges_++ != trigger_) {
            return call();
        }
        event_();
        const auto [status, took] = Timed(call);
        triggeredCallTook = took;
        return status;
    }

    reader::ReaderApi& inner_;
    int trigger_;
    std::function<void()> event_;
    int exchanges_ = 0;
};

class InTemporaryDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-nfc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path directory_;
};

using KilledMidSoak = InTemporaryDirectory;

TEST_F(KilledMidSoak, TheSoakStopsWithTheDeviceStatusAndKeepsItsLog) {
    VirtualPn532 pn532("dual");
    nfc_reader::NfcReader nfc(pn532.Connstring());
    ExchangeTrigger reader(nfc, 500, [&] { pn532.Kill(); });
    testing_support::FakeForm form;
    console::TelvorinConsole console(reader, form);
    console.ApplyOpenedDefaultsAndPush();
    form.texts[console::ids::kApduEdit] = "00 B0 81 00 10";  // the card's info file, after SELECT below
    ASSERT_EQ(SelectCard(reader), BRISKOLT_OK);
    char answer[BRISKOLT_HEX_RESPONSE_SIZE];
    ASSERT_EQ(nfc.ProExchangeHex("00A4040009F054454C564F52494E", answer), BRISKOLT_OK);

    console.OnBnClickedTest();

    std::ifstream in(console::kSoakLogFileName, std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string line = "54 45 4C 56 4F 52 49 4E 20 53 49 4D 20 31 2E 30 90 00 \r\n";  // "TELVORIN SIM 1.0"
    ASSERT_GT(log.size(), 500 * (5 + line.size()));
    EXPECT_EQ(log.substr(0, 5 + line.size()), "000: " + line);
    EXPECT_EQ(log.substr(499 * (5 + line.size())), "499: " + line + "500: Failed. Status: 1D\r\n");
    EXPECT_EQ(reader::StatusName(0x1D), "BRISKOLT_DEVICE_LOST");
    EXPECT_LT(reader.triggeredCallTook, kBound);
    EXPECT_EQ(form.reports, std::vector<std::string>{"Finish testing"});

    // The next Select tries the device again; it is gone for good.
    const auto [status, took] = Timed([&] { return SelectCard(nfc); });
    EXPECT_EQ(status, BRISKOLT_DEVICE_UNAVAILABLE);
    EXPECT_LT(took, kBound);
}

TEST(SilentReader, EveryCallEndsWithinTheBoundAndSelectReopensWhenItAnswersAgain) {
    VirtualPn532 pn532("classic1k");
    nfc_reader::NfcReader nfc(pn532.Connstring());
    ASSERT_EQ(SelectCard(nfc), BRISKOLT_OK);
    pn532.Freeze();
    uint8_t atq[BRISKOLT_ATQ_SIZE];
    const std::function<ReaderStatus()> calls[] = {
        [&] { return nfc.MifareRequest(atq); },
        [&] { return SelectCard(nfc); },
        [&] { return nfc.ReaderPowerDown(); },
    };
    for (const auto& call : calls) {
        const auto [status, took] = Timed(call);
        EXPECT_EQ(status, BRISKOLT_DEVICE_TIMEOUT);
        EXPECT_LT(took, kBound);
    }
    pn532.Thaw();
    ReaderStatus status = SelectCard(nfc);
    // Closing the silenced device may still hold the first call back.
    for (int attempt = 0; attempt < 3 && status == BRISKOLT_DEVICE_TIMEOUT; ++attempt) {
        status = SelectCard(nfc);
    }
    EXPECT_EQ(status, BRISKOLT_OK);
    EXPECT_EQ(nfc.MifareRequest(atq), BRISKOLT_NO_CARD) << "the card is selected: REQA is unexpected";
}

TEST(NoSuchDevice, ClearStatusAndOneMessage) {
    for (const std::string connstring : {"pn532_uart:/dev/telvorin-no-such-tty", "nosuchdriver:anything"}) {
        SCOPED_TRACE(connstring);
        testing::internal::CaptureStderr();
        {
            nfc_reader::NfcReader nfc(connstring);
            const auto [status, took] = Timed([&] { return SelectCard(nfc); });
            EXPECT_EQ(status, BRISKOLT_DEVICE_UNAVAILABLE);
            EXPECT_LT(took, kBound);
            char version[BRISKOLT_VERSION_SIZE];
            EXPECT_EQ(nfc.GetFirmwareVersion(version), BRISKOLT_DEVICE_UNAVAILABLE);
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string message = "briskolt nfc: cannot open '" + connstring + "'";
        const auto first = errors.find(message);
        ASSERT_NE(first, std::string::npos) << errors;
        EXPECT_EQ(errors.find(message, first + 1), std::string::npos) << "said once, not on every call";
    }
}

}  // namespace
}  // namespace nfc_test
