// SPDX-License-Identifier: Apache-2.0
// The library on the readers people own: one table per behaviour in which
// documented readers differ, with the bytes their makers' manuals, the CCID
// driver and traces give (the source named beside each table), and the
// status the library must make of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "card/identification.h"
#include "card/value_block.h"
#include "reader/pcsc_storage/contactless_atr.h"
#include "reader/pcsc_storage/reader_profile.h"
#include "reader/reader_status.h"
#include "tests/pcsc/pcsc_reader_fixture.h"

namespace pcsc_test {
namespace {

using pcsc::PcscResult;
using pcsc_storage::StorageCardAtr;

// How each documented reader answers the library's probe at Select.
enum class Style {
    Acr122u,     // firmware text without a status word, direct transmit to a PN532
    Acr122uFw1,  // the same, direct transmit answered 61 LEN (firmware 1.x)
    Part3,       // no vendor set; FF 00 00 00 is the reader's own command channel
    Acr1252u,    // no text, no PN53x passthrough, LED command answered 90 LL
    Feitian,     // no vendor set, GET DATA tells the SAK
};

const std::string kUid = "3A 51 7C 92";
const std::string kUlUid = "04 2F 6A 81 C5 3D 90";
const std::string kAcr122uText = "41 43 52 31 32 32 55 32 30 31";  // "ACR122U201"
const std::string kLedProbe = "FF 00 40 00 04 00 00 00 00";

// A reader without direct transmit: the probe, the card's data, and for
// SAK 00 the page probe, which a plain Ultralight refuses at page 19 (with
// the reader's word refused), after which the reader is connected again.
std::vector<Step> WithPageProbe(const std::string& sak, const std::vector<Step>& probe, const std::vector<Step>& card,
                                const std::string& refused) {
    std::vector<Step> steps = probe;
    steps.insert(steps.end(), card.begin(), card.end());
    if (sak == "00") {
        steps.push_back(S("FF B0 00 13 10", refused));
        steps.insert(steps.end(), probe.begin(), probe.end());
    }
    return steps;
}

// The probe and GET DATA a Select sends; sak is what the reader's anticollision
// (or GET DATA) gives where it tells one.
std::vector<Step> SelectOn(Style style, const std::string& uid, const std::string& sak, const std::string& atqa) {
    const std::string uidLength = uid.size() > 12 ? "07" : "04";
    const std::string target = "D5 4B 01 01 " + atqa + " " + sak + " " + uidLength + " " + uid;
    switch (style) {
    case Style::Acr122u: {
        std::vector<Step> steps{S("FF 00 48 00 00", kAcr122uText), S("FF 00 00 00 02 D4 02", "D5 03 32 01 04 07 90 00"),
                                S("FF CA 00 00 00", uid + " 90 00"), S("FF 00 00 00 04 D4 4A 01 00", target + " 90 00")};
        if (sak == "00") {
            // SAK 00 through the PN532: a plain Ultralight is silent to
            // GET_VERSION and to the Ultralight C's authenticate, and is
            // listed again after each.
            steps.push_back(S("FF 00 00 00 04 D4 40 01 60", "D5 41 01 90 00"));
            steps.push_back(S("FF 00 00 00 04 D4 4A 01 00", target + " 90 00"));
            steps.push_back(S("FF 00 00 00 05 D4 40 01 1A 00", "D5 41 01 90 00"));
            steps.push_back(S("FF 00 00 00 04 D4 4A 01 00", target + " 90 00"));
        }
        return steps;
    }
    case Style::Acr122uFw1: {
        const size_t targetBytes = (target.size() + 1) / 3;
        char length[20];
        std::snprintf(length, sizeof length, "%02zX", targetBytes);
        return {S("FF 00 48 00 00", "41 43 52 31 32 32 55 31 30 31"),  // "ACR122U101"
                S("FF 00 00 00 02 D4 02", "61 06"), S("FF C0 00 00 06", "D5 03 32 01 04 07 90 00"),
                S("FF CA 00 00 00", uid + " 90 00"), S("FF 00 00 00 04 D4 4A 01 00", std::string("61 ") + length),
                S(std::string("FF C0 00 00 ") + length, target + " 90 00")};
    }
    case Style::Part3:
        return WithPageProbe(sak, {S("FF 00 48 00 00", "6A 81"), S(kLedProbe, "6A 81"), S("FF 00 00 00 02 D4 02", "90 00")},
                             {S("FF CA 00 00 00", uid + " 90 00"), S("FF CA 02 00 01", "6A 81")}, "64 00");
    case Style::Acr1252u:
        return WithPageProbe(sak, {S("FF 00 48 00 00", "63 00"), S(kLedProbe, "90 00"), S("FF 00 00 00 02 D4 02", "63 00")},
                             {S("FF CA 00 00 00", uid + " 90 00"), S("FF CA 02 00 01", "63 00")}, "63 00");
    case Style::Feitian:
        return WithPageProbe(sak, {S("FF 00 48 00 00", "63 00"), S(kLedProbe, "63 00"), S("FF 00 00 00 02 D4 02", "63 00")},
                             {S("FF CA 00 00 00", uid + " 90 00"), S("FF CA 02 00 01", sak + " 90 00")}, "6A 82");
    }
    return {};
}

struct Outputs {
    std::array<uint8_t, 256> bytes{};
    uint8_t length = 0;
    char text[BRISKOLT_VERSION_SIZE] = {};
};

struct QuirkCase {
    const char* name;
    Style style;
    std::vector<uint8_t> atr;
    std::vector<Step> steps;  // after the Select
    std::function<ReaderStatus(pcsc::PcscReader&, Outputs&)> op;
    ReaderStatus expected;
    std::string bytes = {};  // the output bytes (hex), when the operation gives some
    pcsc::PcscConfig config = {};
};

void PrintTo(const QuirkCase& c, std::ostream* os) { *os << c.name; }

std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const uint8_t kFF[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const std::string kData = "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";
const auto k1K = StorageCardAtr(pcsc_storage::kCardClassic1K);
const auto kUl = StorageCardAtr(pcsc_storage::kCardUltralight);

std::vector<Step> SlotLogin(const std::string& answer = "90 00") {
    return {S("FF 82 00 00 06 FF FF FF FF FF FF", "90 00"), S("FF 86 00 00 05 01 00 04 60 00", answer)};
}

ReaderStatus Login(pcsc::PcscReader& r) { return r.MifareLogin(1, BRISKOLT_KEY_TYPE_A, kFF); }
ReaderStatus Read(pcsc::PcscReader& r, int32_t block, Outputs& o) { return r.CardRead(block, o.bytes.data(), &o.length); }
ReaderStatus Write(pcsc::PcscReader& r, int32_t block, int32_t count) {
    std::vector<uint8_t> data = Bytes(kData);
    return r.CardWrite(block, data.data(), count);
}
ReaderStatus ValueStep(pcsc::PcscReader& r, bool increment, int32_t amount) {
    uint8_t data[16] = {};
    card::WriteInt32Le(amount, data);
    return increment ? r.MifareIncrement(5, data) : r.MifareDecrement(5, data);
}
std::string ValueHex(int32_t value, uint8_t address) { return Hex(card::EncodeValueBlock(value, address)); }

class QuirkTest : public ::testing::TestWithParam<QuirkCase> {};

TEST_P(QuirkTest, TheReaderIsUnderstood) {
    const QuirkCase& c = GetParam();
    ScriptedTransport transport;
    transport.atr = c.atr;
    const bool ultralight = c.atr == kUl;
    const std::string sak = ultralight ? "00" : "08";
    transport.Play(SelectOn(c.style, ultralight ? kUlUid : kUid, sak, ultralight ? "00 44" : "00 04"));
    pcsc::PcscReader reader(transport, c.config);
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sakOut = 0;
    uint8_t length = 0;
    ASSERT_EQ(StatusText(reader.CardSelect(uid, &sakOut, &length)), StatusText(BRISKOLT_OK));
    transport.Play(c.steps);
    Outputs out;
    EXPECT_EQ(StatusText(c.op(reader, out)), StatusText(c.expected));
    if (!c.bytes.empty()) {
        EXPECT_EQ(Hex(std::span<const uint8_t>(out.bytes.data(), out.length)), c.bytes);
    }
    EXPECT_FALSE(transport.inTransaction) << "a PC/SC transaction left open";
    EXPECT_TRUE(transport.offScript.empty()) << "sent off script: " << transport.offScript.front();
    EXPECT_TRUE(transport.script.empty()) << "not sent: " << Hex(transport.script.front().command);
}

std::string Name(const ::testing::TestParamInfo<QuirkCase>& info) { return info.param.name; }

// 63 00 is every card failure on ACS readers [A1][A5][A9]: what failed is
// the command's, and for a read or write the card's state.
INSTANTIATE_TEST_SUITE_P(
    AcsCatchAllFailure, QuirkTest,
    ::testing::Values(
        QuirkCase{"login_refused_is_auth_failed", Style::Acr122u, k1K, SlotLogin("63 00"),
                  [](auto& r, auto&) { return Login(r); }, BRISKOLT_AUTH_FAILED},
        QuirkCase{"load_keys_refused_is_not_supported", Style::Acr122u, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "63 00")}, [](auto& r, auto&) { return Login(r); },
                  BRISKOLT_NOT_SUPPORTED},
        QuirkCase{"read_in_the_login_sector_is_access_denied", Style::Acr122u, k1K,
                  Then(SlotLogin(), {S("FF B0 00 05 10", "63 00")}),
                  [](auto& r, Outputs& o) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return Read(r, 5, o);
                  },
                  BRISKOLT_ACCESS_DENIED},
        QuirkCase{"write_in_the_login_sector_is_access_denied", Style::Acr1252u, k1K,
                  Then(SlotLogin(), {S("FF D6 00 05 10 " + kData, "63 00")}),
                  [](auto& r, auto&) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return Write(r, 5, 16);
                  },
                  BRISKOLT_ACCESS_DENIED},
        QuirkCase{"ultralight_page_write_refused_is_read_only", Style::Acr122u, kUl,
                  {S("FF D6 00 05 04 00 11 22 33", "63 00")}, [](auto& r, auto&) { return Write(r, 5, 4); },
                  BRISKOLT_READ_ONLY},
        QuirkCase{"value_step_refused_is_access_denied", Style::Acr1252u, k1K,
                  Then(SlotLogin(), {S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
                                     S("FF D7 00 05 05 01 00 00 00 07", "63 00")}),
                  [](auto& r, auto&) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return ValueStep(r, true, 7);
                  },
                  BRISKOLT_ACCESS_DENIED}),
    Name);

// LOAD KEYS' P2 is the key type on Identiv/SCM readers, which refuse a slot
// with 69 88 and want key number 01 in GENERAL AUTHENTICATE [I1] p.35-36,
// [I4] p.34, [I7]. Learned once per reader; settable where it cannot be.
INSTANTIATE_TEST_SUITE_P(
    KeyTypeInLoadKeys, QuirkTest,
    ::testing::Values(
        QuirkCase{"slot_refused_then_key_type", Style::Part3, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88"), S("FF 82 00 60 06 FF FF FF FF FF FF", "90 00"),
                   S("FF 86 00 00 05 01 00 04 60 01", "90 00")},
                  [](auto& r, auto&) { return Login(r); }, BRISKOLT_OK},
        QuirkCase{"learned_for_the_next_login_with_key_b", Style::Part3, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88"), S("FF 82 00 60 06 FF FF FF FF FF FF", "90 00"),
                   S("FF 86 00 00 05 01 00 04 60 01", "90 00"), S("FF 82 00 61 06 FF FF FF FF FF FF", "90 00"),
                   S("FF 86 00 00 05 01 00 08 61 01", "90 00")},
                  [](auto& r, auto&) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return r.MifareLogin(2, BRISKOLT_KEY_TYPE_B, kFF);
                  },
                  BRISKOLT_OK},
        QuirkCase{"wrong_key_after_key_type_is_auth_failed", Style::Part3, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88"), S("FF 82 00 60 06 FF FF FF FF FF FF", "90 00"),
                   S("FF 86 00 00 05 01 00 04 60 01", "63 00")},
                  [](auto& r, auto&) { return Login(r); }, BRISKOLT_AUTH_FAILED},
        QuirkCase{"key_type_by_setting_sends_no_slot", Style::Part3, k1K,
                  {S("FF 82 00 60 06 FF FF FF FF FF FF", "90 00"), S("FF 86 00 00 05 01 00 04 60 01", "90 00")},
                  [](auto& r, auto&) { return Login(r); }, BRISKOLT_OK, "",
                  pcsc::PcscConfig{.readerPattern = "", .keySlotSet = true, .keyByType = true}},
        QuirkCase{"a_slot_set_by_hand_is_not_second_guessed", Style::Part3, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88")}, [](auto& r, auto&) { return Login(r); },
                  BRISKOLT_NOT_SUPPORTED, "", pcsc::PcscConfig{.readerPattern = "", .keySlotSet = true}}),
    Name);

// Identiv readers answer an Ultralight READ BINARY with the 4 bytes of the
// page whatever Le asks [I1] p.33, [I6]: the next pages are read one by one,
// rolling over at the end of memory as the card's READ does.
INSTANTIATE_TEST_SUITE_P(
    UltralightNativeReadSize, QuirkTest,
    ::testing::Values(
        QuirkCase{"four_pages_from_four_reads", Style::Part3, kUl,
                  {S("FF B0 00 04 10", "00 11 22 33 90 00"), S("FF B0 00 05 04", "44 55 66 77 90 00"),
                   S("FF B0 00 06 04", "88 99 AA BB 90 00"), S("FF B0 00 07 04", "CC DD EE FF 90 00")},
                  [](auto& r, Outputs& o) { return Read(r, 4, o); }, BRISKOLT_OK, kData},
        QuirkCase{"rolls_over_at_the_last_page", Style::Part3, kUl,
                  {S("FF B0 00 0E 10", "00 11 22 33 90 00"), S("FF B0 00 0F 04", "44 55 66 77 90 00"),
                   S("FF B0 00 00 04", "88 99 AA BB 90 00"), S("FF B0 00 01 04", "CC DD EE FF 90 00")},
                  [](auto& r, Outputs& o) { return Read(r, 14, o); }, BRISKOLT_OK, kData},
        QuirkCase{"a_later_page_refused", Style::Part3, kUl,
                  {S("FF B0 00 04 10", "00 11 22 33 90 00"), S("FF B0 00 05 04", "69 82")},
                  [](auto& r, Outputs& o) { return Read(r, 4, o); }, BRISKOLT_NOT_AUTHENTICATED},
        QuirkCase{"a_classic_block_of_four_bytes_is_no_block", Style::Part3, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88"), S("FF 82 00 60 06 FF FF FF FF FF FF", "90 00"),
                   S("FF 86 00 00 05 01 00 04 60 01", "90 00"), S("FF B0 00 05 10", "00 11 22 33 90 00")},
                  [](auto& r, Outputs& o) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return Read(r, 5, o);
                  },
                  BRISKOLT_PCSC_TRANSPORT}),
    Name);

// Value commands: FF D7 most significant first (ACS [A1] p.18), FF D4/D8
// least significant first (Feitian [FT1]), the envelope FF C2 00 03 with the
// card's word inside C0 03 (Identiv [I3] p.40-41).
INSTANTIATE_TEST_SUITE_P(
    ValueCommandForms, QuirkTest,
    ::testing::Values(
        QuirkCase{"acs_most_significant_first", Style::Acr1252u, k1K,
                  Then(SlotLogin(), {S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
                                     S("FF D7 00 05 05 02 00 00 01 0A", "90 00")}),
                  [](auto& r, auto&) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return ValueStep(r, false, 266);
                  },
                  BRISKOLT_OK},
        QuirkCase{"feitian_least_significant_first", Style::Feitian, k1K,
                  Then(SlotLogin(), {S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
                                     S("FF D4 00 05 04 0A 01 00 00", "90 00")}),
                  [](auto& r, auto&) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return ValueStep(r, true, 266);
                  },
                  BRISKOLT_OK},
        QuirkCase{"envelope_done", Style::Part3, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88"), S("FF 82 00 60 06 FF FF FF FF FF FF", "90 00"),
                   S("FF 86 00 00 05 01 00 04 60 01", "90 00"), S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
                   S("FF C2 00 03 0B A1 09 80 01 05 81 04 0A 01 00 00 00", "C0 03 00 90 00 90 00")},
                  [](auto& r, auto&) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return ValueStep(r, false, 266);
                  },
                  BRISKOLT_OK},
        QuirkCase{"envelope_card_refused", Style::Part3, k1K,
                  {S("FF 82 00 00 06 FF FF FF FF FF FF", "69 88"), S("FF 82 00 60 06 FF FF FF FF FF FF", "90 00"),
                   S("FF 86 00 00 05 01 00 04 60 01", "90 00"), S("FF B0 00 05 10", ValueHex(100, 5) + " 90 00"),
                   S("FF C2 00 03 0B A0 09 80 01 05 81 04 01 00 00 00 00", "C0 03 00 63 00 90 00")},
                  [](auto& r, auto&) {
                      EXPECT_EQ(Login(r), BRISKOLT_OK);
                      return ValueStep(r, true, 1);
                  },
                  BRISKOLT_ACCESS_DENIED}),
    Name);

// Old ACR122U firmware answers direct transmit T=0 style, 61 LEN, to be
// fetched with FF C0 00 00 LEN [A3][A4] p.14, [N1] l.376-416.
INSTANTIATE_TEST_SUITE_P(
    DirectTransmitGetResponse, QuirkTest,
    ::testing::Values(QuirkCase{"request_through_get_response", Style::Acr122uFw1, k1K,
                                {S("FF 00 00 00 04 D4 4A 01 00", "61 0C"),
                                 S("FF C0 00 00 0C", "D5 4B 01 01 00 04 08 04 " + kUid + " 90 00")},
                                [](auto& r, Outputs& o) {
                                    const ReaderStatus status = r.MifareRequest(o.bytes.data());
                                    o.length = BRISKOLT_ATQ_SIZE;
                                    return status;
                                },
                                BRISKOLT_OK, "04 00"}),
    Name);


// Select on a reader answering the probe as given, then GET DATA UID and,
// where the probe proved direct transmit, InListPassiveTarget; else the
// SAK by GET DATA, refused.
ReaderStatus SelectAfterProbe(ScriptedTransport& t, pcsc::PcscReader& reader, const std::vector<Step>& probe,
                              bool direct) {
    t.atr = k1K;
    t.Play(probe);
    t.Play({S("FF CA 00 00 00", kUid + " 90 00")});
    t.Play({direct ? S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 01 01 00 04 08 04 " + kUid + " 90 00")
                   : S("FF CA 02 00 01", "6A 81")});
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0;
    uint8_t length = 0;
    return reader.CardSelect(uid, &sak, &length);
}

// FF 00 00 00 is the reader's own command channel on Identiv readers [I1]
// p.77 and old R502 firmware [FT2]: only the PN53x's D5 03 answer to
// GetFirmwareVersion proves direct transmit.
TEST(PcscReaderQuirks, OnlyAD5AnswerProvesDirectTransmit) {
    struct Case {
        const char* answer;
        bool direct;
    };
    const Case cases[] = {
        {"D5 03 32 01 04 07 90 00", true},  // a PN532 v1.4 [N3]
        {"90 00", false},                   // the command channel took it
        {"07 90 00", false},
        {"D5 05 00 90 00", false},  // a PN53x answer, to another command
        {"63 00", false},
        {"6A 81", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedTransport t;
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        const auto status = SelectAfterProbe(
            t, reader, {S("FF 00 48 00 00", "6A 81"), S(kLedProbe, "6A 81"), S("FF 00 00 00 02 D4 02", c.answer)},
            c.direct);
        EXPECT_EQ(StatusText(status), StatusText(BRISKOLT_OK));
        EXPECT_EQ(reader.Caps().directTransmit, c.direct);
        EXPECT_TRUE(t.offScript.empty()) << t.offScript.front();
    }
}

// FF 00 48: 10 ASCII bytes and no status word on the ACR122U [A4][N1]
// l.442; newer readers refuse it. A bare 90 00 is no text, nor are bytes
// that are not text. Where no text is found, the LED command with nothing to
// change (90 LL) still tells the vendor set [A7] p.86-87.
TEST(PcscReaderQuirks, FirmwareTextIsTextOrNothing) {
    struct Case {
        const char* answer;
        const char* led;  // the LED probe's answer; nullptr: not sent
        std::string firmware;
        bool vendor;
    };
    const Case cases[] = {
        {"41 43 52 31 32 32 55 32 30 31", nullptr, "ACR122U201", true},
        {"41 43 52 31 32 32 55 31 30 31 90 00", nullptr, "ACR122U101", true},
        {"90 00", "6D 00", "", false},
        {"6D 00", "6D 00", "", false},
        {"63 00", "90 00", "", true},  // no text, LED answered 90 LL
        {"63 00", "90 02", "", true},
        {"01 02 03 04 90 00", "6A 81", "", false},
        {"01 FF 03", "6A 81", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedTransport t;
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        std::vector<Step> probe{S("FF 00 48 00 00", c.answer)};
        if (c.led != nullptr) {
            probe.push_back(S(kLedProbe, c.led));
        }
        probe.push_back(S("FF 00 00 00 02 D4 02", "6A 81"));
        ASSERT_EQ(StatusText(SelectAfterProbe(t, reader, probe, false)), StatusText(BRISKOLT_OK));
        EXPECT_EQ(reader.Caps().firmware, c.firmware);
        EXPECT_EQ(reader.Caps().vendor, c.vendor);
        char version[BRISKOLT_VERSION_SIZE] = {};
        const ReaderStatus s = reader.GetFirmwareVersion(version);
        if (!c.firmware.empty()) {
            EXPECT_EQ(s, BRISKOLT_OK);
            EXPECT_EQ(std::string(version), c.firmware);
        } else {
            EXPECT_EQ(StatusText(s), StatusText(BRISKOLT_NOT_SUPPORTED));  // and no attributes either
        }
        EXPECT_TRUE(t.offScript.empty()) << t.offScript.front();
    }
}

// SCARD_ATTR_VENDOR_IFD_VERSION is the USB bcdDevice << 16 on the CCID
// driver [C9] l.543, [C14]: BCD, so an R502's 3.47 [C6] reads "3.47".
TEST(PcscReaderQuirks, TheReaderVersionIsReadAsBcd) {
    struct Case {
        const char* attribute;  // little-endian DWORD
        const char* text;
    };
    const Case cases[] = {
        {"00 00 47 03", "R 3.47"},  // Feitian R502 [C6]
        {"00 00 07 02", "R 2.07"},  // ACR122U [C2]
        {"00 00 02 01", "R 1.02"},  // uTrust 3700 F [C5]
        {"00 00 10 01", "R 1.10"},
    };
    for (const Case& c : cases) {
        ScriptedTransport t;
        t.cardPresent = false;
        t.attribResult = PcscResult::Ok;
        t.vendorName = Bytes("52 00");  // "R"
        t.vendorVersion = Bytes(c.attribute);
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        char version[BRISKOLT_VERSION_SIZE] = {};
        ASSERT_EQ(reader.GetFirmwareVersion(version), BRISKOLT_OK);
        EXPECT_STREQ(version, c.text);
    }
}

// GET DATA P1=01 gives the whole ATS on ACS readers [A5] p.15, the
// historical bytes elsewhere [G1], 6A 81 on Identiv readers [I1] p.31: the
// bytes as the reader gives them; refused, the ATR's historical bytes.
TEST(PcscReaderQuirks, AtsAsTheReaderGivesIt) {
    const auto atr = pcsc_storage::Iso14443_4Atr(Bytes("75 77 81 02 80"));
    struct Case {
        const char* answer;
        const char* ats;
    };
    const Case cases[] = {
        {"06 75 77 81 02 80 90 00", "06 75 77 81 02 80"},
        {"75 77 81 02 80 90 00", "75 77 81 02 80"},
        {"6A 81", "75 77 81 02 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ScriptedTransport t;
        t.atr = atr;
        t.Play({S("FF 00 48 00 00", "6A 81"), S(kLedProbe, "6A 81"), S("FF 00 00 00 02 D4 02", "6A 81"),
                S("FF CA 00 00 00", kUid + " 90 00"), S("FF CA 02 00 01", "6A 81"), S("90 60 00 00 00", "6E 00"),
                S("FF CA 01 00 00", c.answer)});
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
        uint8_t sak = 0;
        uint8_t length = 0;
        ASSERT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_OK));
        uint8_t ats[BRISKOLT_ATS_SIZE] = {};
        uint8_t atsLength = 0;
        ASSERT_EQ(StatusText(reader.ProGetAts(ats, &atsLength)), StatusText(BRISKOLT_OK));
        EXPECT_EQ(Hex(std::span<const uint8_t>(ats, atsLength)), c.ats);
    }
}

// An ISO/IEC 14443-4 card behind a reader without a PN53x: its ATR's one
// historical byte names nothing, so Select asks the card's GetVersion
// (wrapped) and, when the first frame is a DESFire's, fetches the other two
// so the card is not left halfway through the command.
TEST(PcscReaderQuirks, DesfireByItsGetVersion) {
    struct Case {
        const char* what;
        std::vector<Step> frames;
        card::Family family;
        ReaderStatus status = BRISKOLT_OK;
    };
    const Case cases[] = {
        {"a DESFire EV1",
         {S("90 60 00 00 00", "04 01 01 01 00 18 05 91 AF"), S("90 AF 00 00 00", "04 01 01 01 04 18 05 91 AF"),
          S("90 AF 00 00 00", "04 52 7B 1A E2 4C 80 54 4C 56 52 4E 12 26 91 00")},
         card::Family::Desfire},
        {"a card without the wrapped commands", {S("90 60 00 00 00", "6E 00")}, card::Family::Iso14443_4},
        {"another maker's first frame", {S("90 60 00 00 00", "05 01 01 01 00 18 05 91 AF")},
         card::Family::Iso14443_4},
        {"not a DESFire type", {S("90 60 00 00 00", "04 02 01 01 00 18 05 91 AF")}, card::Family::Iso14443_4},
        {"a short first frame", {S("90 60 00 00 00", "04 01 01 91 AF")}, card::Family::Iso14443_4},
        {"the first frame as the last", {S("90 60 00 00 00", "04 01 01 01 00 18 05 91 00")},
         card::Family::Iso14443_4},
        {"the card gone during the probe", {S("90 60 00 00 00", "", PcscResult::CardRemoved)}, card::Family::Unknown,
         BRISKOLT_PCSC_CARD_REMOVED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTransport t;
        t.atr = pcsc_storage::Iso14443_4Atr(Bytes("80"));
        t.Play({S("FF 00 48 00 00", "6A 81"), S(kLedProbe, "6A 81"), S("FF 00 00 00 02 D4 02", "6A 81"),
                S("FF CA 00 00 00", "04 52 7B 1A E2 4C 80 90 00"), S("FF CA 02 00 01", "6A 81")});
        t.Play(c.frames);
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
        uint8_t sak = 0;
        uint8_t length = 0;
        EXPECT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(c.status));
        if (c.status == BRISKOLT_OK) {
            EXPECT_EQ(sak, 0x20);
            EXPECT_EQ(reader.SelectedFamily(), c.family);
        }
        EXPECT_TRUE(t.offScript.empty()) << "sent off script: " << t.offScript.front();
        EXPECT_TRUE(t.script.empty()) << "not sent: " << Hex(t.script.front().command);
    }
}

// Through the PN53x the ATQA (03 44) and the ATS name it, as on every
// library: nothing is asked of the card.
TEST(PcscReaderQuirks, DesfireByItsAtqaThroughThePn53x) {
    ScriptedTransport t;
    t.atr = pcsc_storage::Iso14443_4Atr(Bytes("80"));
    t.Play({S("FF 00 48 00 00", kAcr122uText), S("FF 00 00 00 02 D4 02", "D5 03 32 01 04 07 90 00"),
            S("FF CA 00 00 00", "04 52 7B 1A E2 4C 80 90 00"),
            S("FF 00 00 00 04 D4 4A 01 00", "D5 4B 01 01 03 44 20 07 04 52 7B 1A E2 4C 80 06 75 77 81 02 80 90 00")});
    pcsc::PcscReader reader(t, pcsc::PcscConfig{});
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0;
    uint8_t length = 0;
    ASSERT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_OK));
    EXPECT_EQ(reader.SelectedFamily(), card::Family::Desfire);
    EXPECT_TRUE(t.offScript.empty()) << "sent off script: " << t.offScript.front();
    EXPECT_TRUE(t.script.empty());
}

// Without a PN53x the SAK comes from GET DATA P1=02 where the reader has it
// (Feitian [FT1]), else from the ATR, whose card name is FF <SAK> for a card
// an ACS reader does not know [A1] p.9.
TEST(PcscReaderQuirks, SakFromGetDataOrTheAtrsCardName) {
    struct Case {
        std::vector<uint8_t> atr;
        const char* getDataSak;
        uint8_t sak;
        ReaderStatus status;
    };
    const Case cases[] = {
        {k1K, "08 90 00", 0x08, BRISKOLT_OK},
        {k1K, "6A 81", 0x08, BRISKOLT_OK},
        {StorageCardAtr(pcsc_storage::kCardClassic1K), "88 90 00", 0x88, BRISKOLT_OK},  // the reader's word wins
        {StorageCardAtr(pcsc_storage::UnknownCardName(0x28)), "6A 81", 0x28, BRISKOLT_OK},
        {StorageCardAtr(0x0099), "6A 81", 0x00, BRISKOLT_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.atr) + " / " + c.getDataSak);
        ScriptedTransport t;
        t.atr = c.atr;
        t.Play({S("FF 00 48 00 00", "63 00"), S(kLedProbe, "63 00"), S("FF 00 00 00 02 D4 02", "63 00"),
                S("FF CA 00 00 00", kUid + " 90 00"), S("FF CA 02 00 01", c.getDataSak)});
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
        uint8_t sak = 0;
        uint8_t length = 0;
        ASSERT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(c.status));
        if (c.status == BRISKOLT_OK) {
            EXPECT_EQ(sak, c.sak);
        }
    }
}

// Several readers per device: a contact or SAM slot beside the contactless
// one [C11] l.424-438, 456-465, [C3][C4]; a contact reader plugged in first.
// With no card anywhere, the reader's own functions go to the contactless
// one; BRISKOLT_PCSC_READER still wins.
TEST(PcscReaderQuirks, TheContactlessReaderIsChosen) {
    struct Case {
        std::vector<std::string> readers;
        std::vector<std::string> holding;
        std::string pattern;
        std::string chosen;
    };
    const std::string sam = "ACS ACR1252 Dual Reader [ACR1252 Dual Reader SAM] 01 00";
    const std::string picc = "ACS ACR1252 Dual Reader [ACR1252 Dual Reader PICC] 00 00";
    const std::string contact = "HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422 Smartcard Reader] 01 00";
    const std::string cl = "HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422CL Smartcard Reader] 00 00";
    const std::string other = "Generic Smart Card Reader Interface 00 00";
    const std::string utrust = "Identiv uTrust 3700 F CL Reader [uTrust 3700 F CL Reader] 01 00";
    const std::string r502 = "Feitian R502 [R502 Contactless Reader] 01 00";
    const Case cases[] = {
        {{sam, picc}, {}, "", picc},
        {{contact, cl}, {}, "", cl},
        {{other, utrust}, {}, "", utrust},
        {{other, r502}, {}, "", r502},
        {{other, "ACS ACR122U PICC Interface 01 00"}, {}, "", "ACS ACR122U PICC Interface 01 00"},
        {{other, sam}, {}, "", other},      // nothing looks contactless: the first
        {{other, picc}, {other}, "", other},  // a card in the contact reader: that one
        {{sam, picc}, {}, "SAM", sam},        // the setting wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        ScriptedTransport t;
        t.readers = c.readers;
        t.holding = c.holding;
        t.cardPresent = false;
        t.escapeScript = {S("FF 00 40 00 04 01 00 01 01", "90 00")};
        pcsc::PcscReader reader(t, pcsc::PcscConfig{c.pattern});
        if (!c.holding.empty()) {
            t.atr = k1K;
            t.Play(BasicProbe());
        }
        EXPECT_EQ(StatusText(reader.ReaderBeep(100)), StatusText(c.holding.empty() ? BRISKOLT_OK : BRISKOLT_NOT_SUPPORTED));
        ASSERT_FALSE(t.connectedTo.empty());
        EXPECT_EQ(t.connectedTo.front(), c.chosen);
        EXPECT_TRUE(t.offScript.empty()) << t.offScript.front();
    }
}

// Pseudo-APDUs need a card; with none, only a direct connection and escape
// (SCARD_CTL_CODE(1) = 0x42000001 on pcsc-lite, allowed by the CCID driver
// only with ifdDriverOptions 0x0001) reach the reader [C9][C10][X4][X7].
TEST(PcscReaderQuirks, TheReadersOwnFunctionsWorkOnAnEmptyReaderThroughEscape) {
    struct Case {
        const char* name;
        std::vector<Step> escape;  // empty: the driver refuses escape
        std::function<ReaderStatus(pcsc::PcscReader&, std::string&)> op;
        ReaderStatus expected;
        std::string text = {};
    };
    const Case cases[] = {
        {"beep", {S("FF 00 40 00 04 02 00 01 01", "90 00")},
         [](auto& r, auto&) { return r.ReaderBeep(150); }, BRISKOLT_OK},
        {"led", {S("FF 00 40 0E 04 00 00 00 00", "90 02")}, [](auto& r, auto&) { return r.ReaderSetLed(1, 2); },
         BRISKOLT_OK},
        {"led_refused", {S("FF 00 40 0D 04 00 00 00 00", "63 00")}, [](auto& r, auto&) { return r.ReaderSetLed(1, 1); },
         BRISKOLT_NOT_SUPPORTED},
        {"beep_escape_refused", {}, [](auto& r, auto&) { return r.ReaderBeep(100); }, BRISKOLT_NO_CARD},
        {"firmware", {S("FF 00 48 00 00", kAcr122uText)},
         [](auto& r, std::string& text) {
             char version[BRISKOLT_VERSION_SIZE] = {};
             const ReaderStatus s = r.GetFirmwareVersion(version);
             text = version;
             return s;
         },
         BRISKOLT_OK, "ACR122U201"},
        {"firmware_escape_refused_falls_to_the_attributes", {},
         [](auto& r, std::string& text) {
             char version[BRISKOLT_VERSION_SIZE] = {};
             const ReaderStatus s = r.GetFirmwareVersion(version);
             text = version;
             return s;
         },
         BRISKOLT_OK, "ACS 2.07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTransport t;
        t.cardPresent = false;
        t.escapeScript.assign(c.escape.begin(), c.escape.end());
        t.attribResult = PcscResult::Ok;
        t.vendorName = Bytes("41 43 53 00");  // "ACS"
        t.vendorVersion = Bytes("00 00 07 02");
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        std::string text;
        EXPECT_EQ(StatusText(c.op(reader, text)), StatusText(c.expected));
        EXPECT_EQ(text, c.text);
        ASSERT_FALSE(t.shareModes.empty());
        EXPECT_EQ(t.shareModes.front(), pcsc::ShareMode::Direct);
        ASSERT_FALSE(t.controlCodes.empty());
        EXPECT_EQ(t.controlCodes.front(), 0x42000001u);
        EXPECT_TRUE(t.escapeScript.empty());
        EXPECT_TRUE(t.offScript.empty()) << t.offScript.front();
        EXPECT_FALSE(std::count(t.calls.begin(), t.calls.end(), "transmit")) << "a card command on an empty reader";
    }
}

// Every documented profile's own probe answers give the capabilities its
// table states: the library detects the reader by what it does.
TEST(PcscReaderQuirks, EachProfilesProbeAnswersGiveItsCapabilities) {
    struct Case {
        const char* profile;
        Style style;
    };
    const Case cases[] = {
        {"acr122u", Style::Acr122u},
        {"acr122u-fw1", Style::Acr122uFw1},
        {"part3-strict", Style::Part3},
        {"acr1252u", Style::Acr1252u},
        {"feitian-r502", Style::Feitian},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const auto* profile = pcsc_storage::FindReaderProfile(c.profile);
        ASSERT_NE(profile, nullptr);
        ScriptedTransport t;
        t.atr = k1K;
        t.Play(SelectOn(c.style, kUid, "08", "00 04"));
        pcsc::PcscReader reader(t, pcsc::PcscConfig{});
        uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
        uint8_t sak = 0;
        uint8_t length = 0;
        ASSERT_EQ(StatusText(reader.CardSelect(uid, &sak, &length)), StatusText(BRISKOLT_OK));
        EXPECT_EQ(reader.Caps().directTransmit,
                  profile->directTransmit != pcsc_storage::DirectTransmitAnswer::Refused);
        EXPECT_EQ(reader.Caps().firmware, std::string(profile->firmwareText));
        EXPECT_EQ(reader.Caps().vendor, profile->ledBuzzer);
        EXPECT_TRUE(t.script.empty());
    }
}

}  // namespace
}  // namespace pcsc_test
