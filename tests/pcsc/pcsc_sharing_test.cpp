// SPDX-License-Identifier: Apache-2.0
// The reader shared with other programs: a shared connection; every
// operation that makes more than one exchange runs them in one PC/SC
// transaction, and one that makes a single exchange takes none; a card that
// another program reset counts as lost, never as success; a Select that
// fails holds no card; and one line on stderr when pcscd or the reader is
// missing, once per new reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/pcsc/pcsc_reader_fixture.h"
#include "reader/reader_status.h"

namespace pcsc_test {
namespace {

using pcsc::Disposition;
using pcsc::PcscResult;
using Reader = pcsc::PcscReader;

const uint8_t kFF[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::vector<Step> kLogin1 = {S("FF 82 00 00 06 FF FF FF FF FF FF", "90 00"),
                                   S("FF 86 00 00 05 01 00 04 60 00", "90 00")};
const std::string kValue5 = "05 00 00 00 FA FF FF FF 05 00 00 00 05 FA 05 FA";  // 5 in block 5

std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The PC/SC calls of one operation, "begin" and "end" included.
std::string CallsOf(const std::vector<std::string>& calls, size_t from) {
    std::string out;
    for (size_t i = from; i < calls.size(); ++i) {
        out += (out.empty() ? "" : " ") + calls[i];
    }
    return out;
}

struct AtomicCase {
    const char* name;
    ReaderKind reader;
    CardKind card;
    std::vector<Step> before;  // after the Select, outside the operation
    std::vector<Step> steps;   // the operation's
    std::function<ReaderStatus(Reader&)> op;
    std::string calls;  // what the operation does, in order
};

void PrintTo(const AtomicCase& c, std::ostream* os) { *os << c.name; }

class PcscTransactionTest : public PcscReaderTest, public ::testing::WithParamInterface<AtomicCase> {};

TEST_P(PcscTransactionTest, MoreThanOneExchangeRunsInOneTransaction) {
    const AtomicCase& c = GetParam();
    ASSERT_EQ(StatusText(Select(c.reader, c.card)), StatusText(BRISKOLT_OK));
    if (!c.before.empty()) {
        transport.Play(c.before);
        ASSERT_EQ(StatusText(reader.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF)), StatusText(BRISKOLT_OK));
    }
    transport.Play(c.steps);
    const size_t from = transport.calls.size();
    EXPECT_EQ(StatusText(c.op(reader)), StatusText(BRISKOLT_OK));
    EXPECT_EQ(CallsOf(transport.calls, from), c.calls);
    EXPECT_FALSE(transport.inTransaction);
    ExpectScriptPlayed();
}

ReaderStatus SelectAgain(Reader& r) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    return r.CardSelect(uid, &sak, &length);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PcscTransactionTest,
    ::testing::Values(
        // Select: the old connection ends with a reset, the new one is probed
        // and the card learnt inside one transaction.
        AtomicCase{"select_basic", ReaderKind::Basic, CardKind::Classic1K, {},
                   SelectSteps(ReaderKind::Basic, CardKind::Classic1K), SelectAgain,
                   "disconnect connect begin transmit transmit transmit transmit transmit end"},
        AtomicCase{"select_vendor", ReaderKind::Vendor, CardKind::Classic1K, {},
                   SelectSteps(ReaderKind::Vendor, CardKind::Classic1K), SelectAgain,
                   "disconnect connect begin transmit transmit transmit transmit end"},
        AtomicCase{"login", ReaderKind::Basic, CardKind::Classic1K, {}, kLogin1,
                   [](Reader& r) { return r.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF); },
                   "begin transmit transmit end"},
        AtomicCase{"change_key_reads_and_writes_the_trailer", ReaderKind::Basic, CardKind::Classic1K, kLogin1,
                   {S("FF B0 00 07 10", kFreshTrailerRead + " 90 00"),
                    S("FF D6 00 07 10 A0 A1 A2 A3 A4 A5 FF 07 80 69 FF FF FF FF FF FF", "90 00")},
                   [](Reader& r) {
                       const uint8_t key[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
                       return r.MifareChangeKey(1, key);
                   },
                   "begin transmit transmit end"},
        AtomicCase{"increment_vendor_reads_then_operates", ReaderKind::Vendor, CardKind::Classic1K, kLogin1,
                   {S("FF B0 00 05 10", kValue5 + " 90 00"), S("FF D7 00 05 05 01 00 00 00 02", "90 00")},
                   [](Reader& r) {
                       const uint8_t two[16] = {2};
                       return r.MifareIncrement(5, two);
                   },
                   "begin transmit transmit end"},
        AtomicCase{"decrement_direct_transmit_reads_computes_and_transfers", ReaderKind::Direct,
                   CardKind::Classic1K, kLogin1,
                   {S("FF B0 00 05 10", kValue5 + " 90 00"),
                    S("FF 00 00 00 09 D4 40 01 C0 05 02 00 00 00", "D5 41 00 90 00"),
                    S("FF 00 00 00 05 D4 40 01 B0 05", "D5 41 00 90 00")},
                   [](Reader& r) {
                       const uint8_t two[16] = {2};
                       return r.MifareDecrement(5, two);
                   },
                   "begin transmit transmit transmit end"},
        // One exchange is atomic by itself: no transaction, no extra round
        // trip to pcscd on the soak test's path.
        AtomicCase{"read_one_exchange", ReaderKind::Basic, CardKind::Classic1K, kLogin1,
                   {S("FF B0 00 04 10", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 90 00")},
                   [](Reader& r) {
                       uint8_t data[BRISKOLT_READ_BLOCK_SIZE];
                       return r.MifareReadBlock(4, data);
                   },
                   "transmit"},
        AtomicCase{"read_value_one_exchange", ReaderKind::Vendor, CardKind::Classic1K, kLogin1,
                   {S("FF B0 00 05 10", kValue5 + " 90 00")},
                   [](Reader& r) {
                       uint8_t value[BRISKOLT_VALUE_SIZE];
                       return r.MifareReadValue(5, value);
                   },
                   "transmit"},
        AtomicCase{"request_when_connected_one_exchange", ReaderKind::Vendor, CardKind::Classic1K, {},
                   {S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 01 01 00 04 08 04 3A 51 7C 92 90 00")},
                   [](Reader& r) {
                       uint8_t atq[BRISKOLT_ATQ_SIZE];
                       return r.MifareRequest(atq);
                   },
                   "transmit"},
        AtomicCase{"apdu_one_exchange", ReaderKind::Basic, CardKind::Dual, {},
                   {S("00 84 00 00 04", "01 02 03 04 90 00")},
                   [](Reader& r) {
                       const auto apdu = Bytes("00 84 00 00 04");
                       uint8_t response[BRISKOLT_RESPONSE_SIZE];
                       uint8_t length = 0;
                       return r.ProExchange(apdu.data(), 5, response, &length);
                   },
                   "transmit"}),
    [](const ::testing::TestParamInfo<AtomicCase>& info) { return std::string(info.param.name); });

TEST_F(PcscReaderTest, TheCardIsConnectedSharedNeverExclusive) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    ASSERT_EQ(transport.shareModes.size(), 1u);
    EXPECT_EQ(transport.shareModes[0], pcsc::ShareMode::Shared);
}

// Another program reset the card between Login and Read: the session the
// login made is gone, so the read must not give data; the card counts as
// lost until the next Select.
TEST_F(PcscReaderTest, ACardResetByAnotherProgramIsACardLostNeverData) {
    ASSERT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    transport.Play(kLogin1);
    ASSERT_EQ(reader.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF), BRISKOLT_OK);
    transport.Play({S("FF B0 00 04 10", "", PcscResult::CardReset)});
    uint8_t data[BRISKOLT_READ_BLOCK_SIZE];
    std::fill(std::begin(data), std::end(data), 0xEE);
    EXPECT_EQ(StatusText(reader.MifareReadBlock(4, data)), StatusText(BRISKOLT_PCSC_CARD_REMOVED));
    EXPECT_TRUE(std::all_of(std::begin(data), std::end(data), [](uint8_t b) { return b == 0xEE; }));
    ASSERT_EQ(transport.disconnects.size(), 1u);  // the dead connection is released
    EXPECT_EQ(transport.disconnects.back(), Disposition::Leave);
    // Nothing is sent until a Select: the login went with the reset.
    EXPECT_EQ(StatusText(reader.MifareReadBlock(4, data)), StatusText(BRISKOLT_WRONG_STATE));
    EXPECT_EQ(StatusText(reader.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF)), StatusText(BRISKOLT_WRONG_STATE));
    EXPECT_EQ(StatusText(Select(ReaderKind::Basic, CardKind::Classic1K)), StatusText(BRISKOLT_OK));
    ExpectScriptPlayed();
}

// The reset is seen when the transaction begins: nothing is sent.
TEST_F(PcscReaderTest, AResetSeenWhenTheTransactionBeginsSendsNothing) {
    ASSERT_EQ(Select(ReaderKind::Vendor, CardKind::Classic1K), BRISKOLT_OK);
    transport.Play(kLogin1);
    ASSERT_EQ(reader.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF), BRISKOLT_OK);
    for (const PcscResult lost : {PcscResult::CardReset, PcscResult::CardRemoved}) {
        transport.beginResult = lost;
        const uint8_t key[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
        EXPECT_EQ(StatusText(reader.MifareChangeKey(1, key)), StatusText(BRISKOLT_PCSC_CARD_REMOVED));
        EXPECT_FALSE(transport.inTransaction);
        EXPECT_EQ(StatusText(reader.MifareChangeKey(1, key)), StatusText(BRISKOLT_WRONG_STATE));
        ASSERT_EQ(Select(ReaderKind::Vendor, CardKind::Classic1K), BRISKOLT_OK);
        transport.Play(kLogin1);
        ASSERT_EQ(reader.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF), BRISKOLT_OK);
    }
    ExpectScriptPlayed();
}

// A Select that fails, or a card it refuses, leaves the reader free.
TEST_F(PcscReaderTest, AFailedSelectHoldsNoCard) {
    struct FailedSelect {
        const char* name;
        ReaderKind reader;
        CardKind card;
        std::vector<Step> steps;
        ReaderStatus expected;
    };
    const std::string probe = "FF 00 48 00 00";
    const std::string led = "FF 00 40 00 04 00 00 00 00";
    const std::vector<FailedSelect> cases = {
        {"uid refused", ReaderKind::Basic, CardKind::Classic1K,
         {S(probe, "6D 00"), S(led, "6D 00"), S("FF 00 00 00 02 D4 02", "6D 00"), S("FF CA 00 00 00", "6A 81")},
         BRISKOLT_NOT_SUPPORTED},
        {"uid of a wrong length", ReaderKind::Basic, CardKind::Classic1K,
         {S(probe, "6D 00"), S(led, "6D 00"), S("FF 00 00 00 02 D4 02", "6D 00"), S("FF CA 00 00 00", "01 02 03 90 00")},
         BRISKOLT_PCSC_TRANSPORT},
        {"no target on the PN53x", ReaderKind::Vendor, CardKind::Classic1K,
         Then({S(probe, "50 4E 35 33 78 20 31 2E 30"), S("FF 00 00 00 02 D4 02", "D5 03 32 01 06 07 90 00"),
               S("FF CA 00 00 00", "3A 51 7C 92 90 00")},
              {S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 00 90 00")}),
         BRISKOLT_NO_CARD},
        {"card reset during the probe", ReaderKind::Basic, CardKind::Classic1K,
         {S(probe, "", PcscResult::CardReset)}, BRISKOLT_PCSC_CARD_REMOVED},
    };
    for (const FailedSelect& c : cases) {
        SCOPED_TRACE(c.name);
        transport.disconnects.clear();
        transport.atr = AtrOf(c.card);
        transport.Play(c.steps);
        uint8_t uid[BRISKOLT_CARD_UID_SIZE];
        uint8_t sak = 0;
        uint8_t length = 0;
        EXPECT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(c.expected));
        EXPECT_EQ(transport.disconnects.size(), 1u);
        EXPECT_FALSE(transport.inTransaction);
        // Nothing of the refused card is kept.
        EXPECT_EQ(StatusText(reader.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF)), StatusText(BRISKOLT_WRONG_STATE));
        ExpectScriptPlayed();
    }
}

TEST_F(PcscReaderTest, ACardTheReaderCannotNameIsRefusedAndReleased) {
    transport.atr = Bytes("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 99 00 00 00 00 6A");  // card name 00 99
    transport.Play(SelectSteps(ReaderKind::Basic, CardKind::Classic1K));
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    EXPECT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_NOT_SUPPORTED));
    EXPECT_EQ(transport.disconnects.size(), 1u);
    ExpectScriptPlayed();
}

// One line on stderr per new reason, not one per call; a recovery lets the
// same reason be told again later.
TEST_F(PcscReaderTest, AMissingServiceOrReaderIsToldOnceOnStderr) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    const auto select = [&] { return reader.CardSelect(uid, &sak, &length); };
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };

    transport.establishResult = PcscResult::NoService;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(StatusText(select()), StatusText(BRISKOLT_PCSC_NO_SERVICE));
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(told), 1) << told;
    EXPECT_NE(told.find("briskolt pcsc: pcscd, the PC/SC service, is not running"), std::string::npos) << told;

    transport.establishResult = PcscResult::Ok;
    transport.readers.clear();
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(StatusText(select()), StatusText(BRISKOLT_PCSC_NO_READER));
    told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(told), 1) << told;
    EXPECT_NE(told.find("pcscd sees no reader"), std::string::npos) << told;

    // Back, then gone again: told again, once.
    transport.readers = {"Test PCD 00 00"};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Select(ReaderKind::Basic, CardKind::Classic1K), BRISKOLT_OK);
    transport.Release();  // pcscd stopped
    transport.establishResult = PcscResult::NoService;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(StatusText(select()), StatusText(BRISKOLT_PCSC_NO_SERVICE));
    told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(told), 1) << told;
    ExpectScriptPlayed();
}

TEST(PcscReaderChoice, AReaderNameThatMatchesNoneIsToldWithTheSetting) {
    ScriptedTransport transport;
    pcsc::PcscReader reader{transport, pcsc::PcscConfig{"Nowhere", 0, 0}};
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_PCSC_NO_READER));
    EXPECT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_PCSC_NO_READER));
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "briskolt pcsc: no reader's name contains 'Nowhere' (BRISKOLT_PCSC_READER); "
                    "pcsc_scan -r lists the readers pcscd sees\n");
}

}  // namespace
}  // namespace pcsc_test
