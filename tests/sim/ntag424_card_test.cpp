// SPDX-License-Identifier: Apache-2.0
// The simulated NTAG 424 DNA: activation and identity, the ISO/IEC 7816-4
// layer, NXP's personalization example replayed byte for byte against the
// card, SUN messages at each tap, and the refusals of the native commands.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "card/crc.h"
#include "reader/reader_status.h"
#include "sim/model/card_factory.h"
#include "sim/model/ntag424/crypto.h"
#include "sim/model/ntag424/ntag424_card.h"
#include "sim/model/ntag424/read_sig.h"
#include "tests/sim/desfire_hex.h"
#include "tests/sim/ntag424_host.h"

namespace {

using desfire_test::Hex;
using ntag424_test::Answer;
using ntag424_test::Cat;
using ntag424_test::Host;
using ntag424_test::Le3;
using ntag424_test::Mode;
using sim::Ntag424Card;
namespace n = sim::ntag424;
using Bytes = std::vector<uint8_t>;

const Bytes kZeroKey(16, 0x00);
const sim::CardKind kKind{"ntag424-dna"};

Bytes Exchange(sim::Card& card, const Bytes& apdu) {
    Bytes response;
    EXPECT_EQ(card.Exchange(apdu, response), BRISKOLT_OK);
    return response;
}

// A card whose random numbers are the ones given, in order (then zeros).
struct ScriptedCard {
    std::deque<Bytes> randoms;
    Ntag424Card card{sim::CardIdentity{0x0344, 0x20, Bytes(Ntag424Card::kUid.begin(), Ntag424Card::kUid.end())},
                     [this](std::span<uint8_t> out) {
                         Bytes next = randoms.empty() ? Bytes(out.size(), 0) : randoms.front();
                         if (!randoms.empty()) {
                             randoms.pop_front();
                         }
                         ASSERT_EQ(next.size(), out.size());
                         std::copy(next.begin(), next.end(), out.begin());
                     }};
    Host host{[this](const Bytes& apdu) { return Exchange(card, apdu); }};

    // The card leaves the field and comes back: a new tap.
    void Tap() {
        card.FieldReset();
        card.WakeUpAndSelect();
        host.Forget();
    }
};

struct SeededCard {
    std::unique_ptr<sim::Card> card = sim::MakeCard(kKind);
    Host host{[this](const Bytes& apdu) { return Exchange(*card, apdu); }};
    SeededCard() { card->WakeUpAndSelect(); }
    void Tap() {
        card->FieldReset();
        card->WakeUpAndSelect();
        host.Forget();
    }
    Bytes Apdu(const char* hex) { return Exchange(*card, Hex(hex)); }
};

// AN12196 Table 10 with its chip's UID: ATQA, both cascade levels with their
// BCCs, SAKs 04 then 20; the ATS is the data sheet's (FWI 7), not the
// note's 61; then GetVersion's three frames as the data sheet gives them.
TEST(Ntag424Card, ActivationAndVersionAsTheDataSheetGivesThem) {
    const Bytes uid = Hex("041689AA5C5E80");
    auto card = sim::MakeCard(kKind, uid);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Request(), 0x0344);
    const auto cl1 = card->Anticollision(1, {}, 0);
    ASSERT_TRUE(cl1.has_value());
    EXPECT_EQ(Bytes(cl1->begin(), cl1->end()), Hex("8804168913"));
    EXPECT_EQ(card->Select(1, *cl1), 0x04);
    const auto cl2 = card->Anticollision(2, {}, 0);
    ASSERT_TRUE(cl2.has_value());
    EXPECT_EQ(Bytes(cl2->begin(), cl2->end()), Hex("AA5C5E8028"));
    EXPECT_EQ(card->Select(2, *cl2), 0x20);
    Bytes ats;
    ASSERT_EQ(card->Rats(ats), BRISKOLT_OK);
    EXPECT_EQ(ats, Hex("067777710280"));
    EXPECT_EQ(Exchange(*card, Hex("9060000000")), Hex("0404023000110591AF"));
    EXPECT_EQ(Exchange(*card, Hex("90AF000000")), Hex("0404020102110591AF"));
    const Bytes third = Exchange(*card, Hex("90AF000000"));
    ASSERT_EQ(third.size(), 16u);
    EXPECT_EQ(Bytes(third.begin(), third.begin() + 7), uid);
    EXPECT_EQ(Bytes(third.end() - 2, third.end()), Hex("9100"));
    EXPECT_EQ(Exchange(*card, Hex("90AF000000")), Hex("911C"));  // nothing left to continue
}

// The ISO/IEC 7816-4 layer: what an NFC Forum Type 4 reader sends, and the
// status words of the data sheet for what it must not do.
TEST(Ntag424Card, IsoLayerAnswersAsAType4Tag) {
    SeededCard t;
    struct Step {
        const char* apdu;
        const char* answer;
    };
    const Step steps[] = {
        {"00A4000C02E103", "6A82"},                        // no file before the application
        {"90F50000010200", "919D"},                        // nor native file commands at PICC level
        {"00A4040007D2760000850101", "9000"},              // the application by name, Le absent
        {"00A4040C07D276000085010100", "9000"},            // P2 0C, Le 00 (AN Table 11)
        {"00A4000C02E110", "6A82"},                        // the application is not selectable by ID
        {"00A4040C07D276000085010200", "6A82"},            // an unknown name
        {"00A4040407D276000085010100", "6A86"},            // P2 asks for something the tag has not
        {"00B0000002", "6985"},                            // no file selected
        {"00A4000C02E103", "9000"},                        // the CC file
        {"00B000000F", "001720010000FF0406E10401000000" "9000"},  // CCLEN, mapping 2.0, MLe, MLc, NDEF TLV
        {"00B0000F08", "0506E10500808283" "9000"},                // the proprietary file's TLV
        {"00B0002001", "6A86"},                            // beyond the file
        {"00D6000001FF", "6982"},                          // CC write needs key 0
        {"00B0820002", "0000" "9000"},                            // NDEF by short file ID 2: empty
        {"00D600000400025858", "9000"},                    // free write to the NDEF file
        {"00B0000004", "00025858" "9000"},
        {"00A4000C02E105", "9000"},
        {"00B0000001", "6982"},                            // the proprietary file needs key 2
        {"00CA000000", "6D00"},
        {"80A4000C02E104", "6E00"},
        {"9099000000", "911C"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.apdu);
        EXPECT_EQ(t.Apdu(step.apdu), Hex(step.answer));
    }
}

// NXP's personalization walk-through (AN12196 §6, Tables 11-27), every
// command as printed and every answer as printed, against a card that draws
// the note's RndB and TI. The file 02 settings of the note's chip (Full
// mode, write with key 0, as Table 12's raw bytes show) are set first.
TEST(Ntag424Card, ReplaysNxpPersonalizationExample) {
    ScriptedCard t;
    t.card.WakeUpAndSelect();
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    ASSERT_EQ(t.host.Command(0x5F, {0x02}, Hex("0300E0"), Mode::Full).sw, 0x9100);
    t.Tap();

    struct Step {
        const char* table;
        const char* apdu;
        const char* answer;
    };
    const Step steps[] = {
        {"Table 11", "00A4040C07D276000085010100", "9000"},
        {"Table 14", "9071000002000000", "A04C124213C186F22399D33AC2A3021591AF"},
        {"Table 14", "90AF00002035C3E05A752E0144BAC0DE51C1F22C56B34408A23D8AEA266CAB947EA8E0118D00",
         "3FA64DB5446D1F34CD6EA311167F5E4985B89690C04A05F17FA7AB2F081206639100"},
        {"Table 18",
         "908D00009F02000000800000421C73A27D827658AF481FDFF20A5025B559D0E3AA21E58D347F343CFFC768BFE596C706BC00F21767"
         "81D4B0242642A0FF5A42C461AAF894D9A1284B8C76BCFA658ACD40555D362E08DB15CF421B51283F9064BCBE20E96CAE545B407C9D"
         "651A3315B27373772E5DA2367D2064AE054AF996C6F1F669170FA88CE8C4E3A4A7BBBEF0FD971FF532C3A802AF745660F2B4D1D9A84"
         "99661EBF300",
         "FC222E5F7A5424529100"},
        {"Table 19", "905F0000190261B6D97903566E84C3AE5274467E89EAD799B7C1A0EF7A0400", "57BFF87B1241E93D9100"},
        {"Table 20", "9071000002030000", "B875CEB0E66A6C5CD00898DC371F92D191AF"},
        {"Table 20", "90AF000020FF0306E47DFBC50087C4D8A78E88E62DE1E8BE457AA477C707E2F0874916A8B100",
         "0CC9A8094A8EEA683ECAAC5C7BF20584206D0608D477110FC6B3D5D3F65C3A6A9100"},
        {"Table 21", "00A4000C02E10500", "9000"},
        {"Table 22", "908D00001F030000000A00006B5E6804909962FC4E3FF5522CF0F8436C0C53315B9C73AA00",
         "C26D236E4A7C046D9100"},
        {"Table 23", "00A4040C07D276000085010100", "9000"},
        {"Table 24", "90770000010000", "A6A2B3C572D06C097BB8DB70463E22DC91AF"},
        {"Table 24", "90AF000020BE7D45753F2CAB85F34BC60CE58B940763FE969658A532DF6D95EA2773F6E99100",
         "B888349C24B315EAB5B589E279C8263E9100"},
        {"Table 25", "908D000019010E0000120000FF0506E1050080828300000000000000000000", "9100"},
        {"Table 26",
         "90C4000029022CF362B7BF4311FF3BE1DAA295E8C68DE09050560D19B9E16C2393AE9CD1FAC75D0CE20BCD1D06E600",
         "203BB55D1089D5879100"},
        {"Table 27",
         "90C400002900C0EB4DEEFEDDF0B513A03A95A75491818580503190D4D05053FF75668A01D6FDA6610234BDED643200", "9100"},
    };
    // Table 14: RndB, TI; Table 20: RndB, TI; Table 24: RndB.
    t.randoms = {Hex("B9E2FC789B64BF237CCCAA20EC7E6E48"), Hex("9D00C4DF"), Hex("91517975190DCEA6104948EFA3085C1B"),
                 Hex("7614281A"), Hex("6924E8D09722659A2E7DEC68E66312B8")};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.table);
        EXPECT_EQ(Exchange(t.card, Hex(step.apdu)), Hex(step.answer));
    }
    EXPECT_FALSE(t.card.App().Authenticated());  // ChangeKey of key 0 ended the session
    EXPECT_EQ(Bytes(t.card.App().AppKey(0).begin(), t.card.App().AppKey(0).end()),
              Hex("5004BF991F408672B1EF00F08F9E8647"));
    EXPECT_EQ(Bytes(t.card.App().AppKey(2).begin(), t.card.App().AppKey(2).end()),
              Hex("F3847D627727ED3BC9C4CC050489B966"));

    // Table 19's settings read back; Table 25 made the CC's NDEF write byte FF.
    EXPECT_EQ(Exchange(t.card, Hex("90F50000010200")), Hex("004000E0000100C1F1212000004300004300009100"));
    EXPECT_EQ(Exchange(t.card, Hex("00A4000C02E103")), Hex("9000"));
    EXPECT_EQ(Exchange(t.card, Hex("00B0000E02")), Hex("FF059000"));

    // Then the tag as a phone reads it: PICCData encrypted with key 2, the
    // SDMMAC of key 1 over an empty input, the counter at 1, then 2.
    for (uint32_t tap = 1; tap <= 2; ++tap) {
        SCOPED_TRACE(tap);
        t.Tap();
        t.randoms = {Hex("A1A2A3A4A5A6A7A8A9AAABACADAEAFB0")};
        ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
        ASSERT_EQ(Exchange(t.card, Hex("00A4000C02E104")), Hex("9000"));
        const Bytes file = Exchange(t.card, Hex("00B0000000"));
        ASSERT_EQ(file.size(), 258u);
        const std::string url(file.begin() + 7, file.begin() + 83);
        const std::string e = url.substr(25, 32);
        const std::string c = url.substr(60, 16);
        EXPECT_EQ(url.substr(0, 25), "choose.url.com/ntag424?e=");
        EXPECT_EQ(url.substr(57, 3), "&c=");
        const auto picc = n::DecryptPiccData(Hex("F3847D627727ED3BC9C4CC050489B966"), Hex(e));
        ASSERT_TRUE(picc.has_value());
        EXPECT_EQ(picc->tag, 0xC7);
        EXPECT_EQ(picc->uid, Bytes(Ntag424Card::kUid.begin(), Ntag424Card::kUid.end()));
        EXPECT_EQ(picc->readCtr, Le3(tap));
        const n::SdmKeys keys = n::DeriveSdmKeys(kZeroKey, picc->uid, picc->readCtr, true, true);
        EXPECT_EQ(c, n::AsciiHex(n::MacT(keys.mac, {})));
        EXPECT_EQ(t.card.App().SdmReadCounter(), tap);
    }
}

// Enables SUN on the NDEF file: URL with placeholders, then
// ChangeFileSettings in Full mode. settings: FileOption onwards.
void Personalize(Host& host, const Bytes& ndef, const Bytes& settings) {
    ASSERT_EQ(host.SelectApplication().sw, 0x9000);
    ASSERT_TRUE(host.Authenticate(0, kZeroKey));
    ASSERT_EQ(host.Command(0x8D, Cat({{0x02}, Le3(0), Le3(static_cast<uint32_t>(ndef.size()))}), ndef, Mode::Plain).sw,
              0x9100);
    const Answer a = host.Command(0x5F, {0x02}, settings, Mode::Full);
    ASSERT_EQ(a.sw, 0x9100);
    ASSERT_TRUE(a.macOk);
}

// The NDEF message of a URL of n characters of which the tag fills some.
Bytes UrlMessage(const std::string& url) {
    const auto length = static_cast<uint8_t>(url.size() + 1);
    Bytes record{0xD1, 0x01, length, 0x55, 0x04};
    record.insert(record.end(), url.begin(), url.end());
    return Cat({{0x00, static_cast<uint8_t>(record.size())}, record});
}

// Plain UID and counter mirrors, read in chunks: one run, one counter step;
// ReadData and ISO reads each start a run; an authenticated read sees the
// placeholders; the limit refuses further taps; GetFileCounters.
TEST(Ntag424Card, SunMirrorsCountOncePerReadRunUpToTheLimit) {
    SeededCard t;
    const std::string url = "example.com/?u=" + std::string(14, '0') + "&n=" + std::string(6, '0');
    // SDM on, plain; Read E, Write 0, RW 0, Change 0; UID + counter + limit, ASCII;
    // MetaRead E, FileRead F, CtrRet E; UID at 22, counter at 39, limit 3.
    Personalize(t.host, UrlMessage(url), Cat({{0x40, 0x00, 0xE0, 0xE1, 0xFE, 0xEF}, Le3(22), Le3(39), Le3(3)}));
    const std::string uidHex = n::AsciiHex(Ntag424Card::kUid);
    const auto isoRun = [&](const std::string& counter) {
        ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
        ASSERT_EQ(t.Apdu("00A4000C02E104"), Hex("9000"));
        EXPECT_EQ(t.Apdu("00B0000016").size(), 0x18u);  // NLEN and the record up to the UID
        const Bytes rest = t.Apdu("00B0001611");
        EXPECT_EQ(std::string(rest.begin(), rest.end() - 2), uidHex + "&n=");
        const Bytes counter6 = t.Apdu("00B0002706");
        EXPECT_EQ(std::string(counter6.begin(), counter6.end() - 2), counter);
    };
    const auto nativeRead = [&] { return t.host.Command(0xAD, Cat({{0x02}, Le3(39), Le3(6)}), {}, Mode::Plain); };
    const auto counters = [&] { return t.host.Command(0xF6, {0x02}, {}, Mode::Plain).data; };
    t.Tap();
    isoRun("000001");
    const Answer native = nativeRead();  // a read of the other kind: a run of its own
    EXPECT_EQ(std::string(native.data.begin(), native.data.end()), "000002");
    EXPECT_EQ(counters(), Cat({Le3(2), {0x00, 0x00}}));
    t.Tap();
    isoRun("000003");
    EXPECT_EQ(nativeRead().sw, 0x919D);  // the limit, 3, reached
    EXPECT_EQ(counters(), Cat({Le3(3), {0x00, 0x00}}));
    t.Tap();
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    t.Apdu("00A4000C02E104");
    EXPECT_EQ(t.Apdu("00B0000016"), Hex("6982"));  // at the limit
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    EXPECT_EQ(t.Apdu("00B0000002"), Hex("6982"));  // no ISO reads while authenticated
    // Key 0 meets ReadWrite: the file's mode, Plain, with the command counter.
    const Answer stat = t.host.Command(0xAD, Cat({{0x02}, Le3(22), Le3(14)}), {}, Mode::Plain);
    EXPECT_EQ(stat.sw, 0x9100);
    EXPECT_EQ(std::string(stat.data.begin(), stat.data.end()), std::string(14, '0'));  // the static bytes
}

// Encrypted PICCData, encrypted file data and the SDMMAC over them (AN
// Table 6's layout), checked the way a backend checks them.
TEST(Ntag424Card, SunWithEncryptedFileDataVerifiesAsTheNoteComputesIt) {
    SeededCard t;
    const std::string url = "my424dna.com/?picc_data=" + std::string(32, '0') + "&enc=" + std::string(16, 'x') +
                            std::string(16, '0') + "&cmac=" + std::string(16, '0');
    const Bytes message = UrlMessage(url);
    const uint32_t picc = 7 + 24;
    const uint32_t enc = picc + 32 + 5;
    const uint32_t mac = enc + 32 + 6;
    // SDM on, plain; all free but Change 0; UID + counter + ENC; MetaRead 0, FileRead 0, CtrRet E.
    Personalize(t.host, message,
                Cat({{0x40, 0xE0, 0xEE, 0xD1, 0xFE, 0x00}, Le3(picc), Le3(enc), Le3(enc), Le3(32), Le3(mac)}));
    EXPECT_EQ(t.host.Command(0xF5, {0x02}, {}, Mode::Mac).data,
              Cat({{0x00, 0x40, 0xE0, 0xEE}, Le3(256), {0xD1, 0xFE, 0x00}, Le3(picc), Le3(enc), Le3(enc), Le3(32),
                   Le3(mac)}));
    t.Tap();
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    const Answer read = t.host.Command(0xAD, Cat({{0x02}, Le3(0), Le3(0)}), {}, Mode::Plain);
    ASSERT_EQ(read.sw, 0x9100);
    const std::string text(read.data.begin(), read.data.end());
    const auto piccData = n::DecryptPiccData(kZeroKey, Hex(text.substr(picc, 32)));
    ASSERT_TRUE(piccData.has_value());
    EXPECT_EQ(piccData->readCtr, Le3(1));
    const n::SdmKeys keys = n::DeriveSdmKeys(kZeroKey, piccData->uid, piccData->readCtr, true, true);
    EXPECT_EQ(n::DecryptSdmFileData(keys.enc, piccData->readCtr, Hex(text.substr(enc, 32))), Bytes(16, 'x'));
    const std::string macInput = text.substr(enc, mac - enc);
    EXPECT_EQ(text.substr(mac, 16), n::AsciiHex(n::MacT(keys.mac, Bytes(macInput.begin(), macInput.end()))));
}

// Refusals, each with the session they leave: a bad MAC, a wrong key, a
// key beyond 4, NonFirst without a session, ChangeKey with a bad CRC, and
// ChangeFileSettings whose SDM fields do not fit together.
TEST(Ntag424Card, RefusalsEndTheSession) {
    SeededCard t;
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    EXPECT_EQ(t.Apdu("90770000010000"), Hex("919D"));
    EXPECT_EQ(t.Apdu("9071000002050000"), Hex("9140"));
    EXPECT_FALSE(t.host.Authenticate(1, Bytes(16, 0x11)));  // wrong key: 91 AE
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    EXPECT_EQ(Exchange(*t.card, Host::Wrap(0xF5, Cat({{0x02}, Bytes(8, 0x00)}))), Hex("911E"));  // a wrong MAC
    EXPECT_EQ(t.Apdu("90F50000010200"), Hex("0000E0EE0001009100"));  // the session is gone: plain
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    const Bytes fresh = Hex("00112233445566778899AABBCCDDEEFF");
    const auto crc = card::DesfireCrc32(fresh);
    Bytes badCrc(crc.begin(), crc.end());
    badCrc[0] ^= 0x01;
    EXPECT_EQ(t.host.ChangeKey(1, kZeroKey, fresh, 0x01, badCrc).sw, 0x911E);
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    EXPECT_EQ(t.host.ChangeKey(1, kZeroKey, fresh, 0x07, Bytes(crc.begin(), crc.end())).sw, 0x9100);
    const Answer version = t.host.Command(0x64, {0x01}, {}, Mode::Mac);
    EXPECT_EQ(version.data, Bytes{0x07});
    EXPECT_TRUE(version.macOk);
    EXPECT_TRUE(t.host.Authenticate(1, fresh, false));  // NonFirst with the new key

    struct Bad {
        const char* why;
        Bytes settings;
        uint16_t sw;
    };
    const Bad bads[] = {
        {"UID mirror without PICCData", Cat({{0x40, 0x00, 0xE0, 0x81, 0xFF, 0xFF}}), 0x919E},
        {"ENC without a MAC key", Cat({{0x40, 0x00, 0xE0, 0xD1, 0xFE, 0xEF}, Le3(0), Le3(20)}), 0x919E},
        {"overlapping mirrors", Cat({{0x40, 0x00, 0xE0, 0xC1, 0xFE, 0xEF}, Le3(10), Le3(20)}), 0x919E},
        {"past the end", Cat({{0x40, 0x00, 0xE0, 0x81, 0xFF, 0xEF}, Le3(250)}), 0x919E},
        {"not ASCII", Cat({{0x40, 0x00, 0xE0, 0x80, 0xFF, 0xEF}, Le3(0)}), 0x919E},
        {"a field short", Cat({{0x40, 0x00, 0xE0, 0xC1, 0xFE, 0xEF}, Le3(10)}), 0x917E},
        {"key 5", Cat({{0x00, 0x05, 0xE0}}), 0x919E},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.why);
        t.Tap();
        ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
        ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
        EXPECT_EQ(t.host.Command(0x5F, {0x02}, bad.settings, Mode::Full).sw, bad.sw);
        EXPECT_FALSE(t.host.Authenticated());
    }
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    EXPECT_EQ(t.host.Command(0x5F, {0x01}, {0x40, 0x00, 0xE0, 0x81, 0xFF, 0xEF, 0, 0, 0}, Mode::Full).sw, 0x919D);
}

// GetCardUID and Read_Sig in Full mode; the signature checks with the
// project's test key.
TEST(Ntag424Card, CardUidAndSignature) {
    SeededCard t;
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    const Bytes plainSig = t.Apdu("903C0000010000");
    ASSERT_EQ(plainSig.size(), 58u);
    const Bytes uid(Ntag424Card::kUid.begin(), Ntag424Card::kUid.end());
    EXPECT_TRUE(n::VerifyReadSig(n::ReadSigTestPublicKey(), uid, Bytes(plainSig.begin(), plainSig.end() - 2)));
    EXPECT_EQ(t.Apdu("9051000000"), Hex("91AE"));
    ASSERT_TRUE(t.host.Authenticate(3, kZeroKey));
    const Answer got = t.host.Command(0x51, {}, {}, Mode::Full);
    EXPECT_TRUE(got.macOk);
    EXPECT_EQ(got.data, uid);
    const Answer sig = t.host.Command(0x3C, {0x00}, {}, Mode::Full);
    EXPECT_TRUE(sig.macOk);
    EXPECT_TRUE(n::VerifyReadSig(n::ReadSigTestPublicKey(), uid, sig.data));
    EXPECT_EQ(t.host.Counter(), 2);
}

// GetVersion in an authenticated session (AN Table 14's keys and TI): a
// MACed command, and one MAC over all three answers with the last.
TEST(Ntag424Card, AuthenticatedGetVersionMacsAllThreeFrames) {
    ScriptedCard t;
    t.card.WakeUpAndSelect();
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    t.randoms = {Hex("B9E2FC789B64BF237CCCAA20EC7E6E48"), Hex("9D00C4DF")};
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey, true, Hex("13C5DB8A5930439FC3DEF9A4C675360F")));
    const Bytes macKey = Hex("4C6626F5E72EA694202139295C7A7FC7");
    const Bytes ti = Hex("9D00C4DF");
    EXPECT_EQ(Exchange(t.card, Hex("9060000000")), Hex("911E"));  // no MAC: refused, session gone
    t.randoms = {Hex("B9E2FC789B64BF237CCCAA20EC7E6E48"), Hex("9D00C4DF")};
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey, true, Hex("13C5DB8A5930439FC3DEF9A4C675360F")));
    const Bytes first = Exchange(t.card, Host::Wrap(0x60, n::CommandMac(macKey, 0x60, 0, ti, {}, {})));
    const Bytes second = Exchange(t.card, Hex("90AF000000"));
    const Bytes third = Exchange(t.card, Hex("90AF000000"));
    ASSERT_EQ(first.size(), 9u);
    ASSERT_EQ(second.size(), 9u);
    ASSERT_EQ(third.size(), 14u + 8u + 2u);
    const Bytes all = Cat({Bytes(first.begin(), first.end() - 2), Bytes(second.begin(), second.end() - 2),
                           Bytes(third.begin(), third.begin() + 14)});
    EXPECT_EQ(Bytes(third.begin() + 14, third.end() - 2), n::ResponseMac(macKey, 0x00, 1, ti, all));
    // The counter stepped once: the next MACed command runs at CmdCtr 1.
    const Bytes fileNo{0x02};
    const Bytes settings =
        Exchange(t.card, Host::Wrap(0xF5, Cat({fileNo, n::CommandMac(macKey, 0xF5, 1, ti, fileNo, {})})));
    EXPECT_EQ(Bytes(settings.end() - 2, settings.end()), Hex("9100"));
}

// SetConfiguration: option 0B changes GetVersion's hardware subtype; the
// options not simulated (04) and RFU bits are refused; only a key-0 session
// may configure.
TEST(Ntag424Card, SetConfigurationNeedsKeyZero) {
    SeededCard t;
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    ASSERT_TRUE(t.host.Authenticate(1, kZeroKey));
    EXPECT_EQ(t.host.Command(0x5C, {0x0B}, {0x00}, Mode::Full).sw, 0x91AE);
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    const Answer set = t.host.Command(0x5C, {0x0B}, {0x00}, Mode::Full);
    EXPECT_EQ(set.sw, 0x9100);
    EXPECT_TRUE(set.macOk);
    EXPECT_EQ(t.host.Command(0x5C, {0x04}, {0x00}, Mode::Full).sw, 0x919E);  // not simulated
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    EXPECT_EQ(t.host.Command(0x5C, {0x00}, {0x01}, Mode::Full).sw, 0x919E);  // RFU bit
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    EXPECT_EQ(t.host.Command(0x5C, {0x00}, {0x02, 0x00}, Mode::Full).sw, 0x917E);
    t.Tap();
    EXPECT_EQ(t.Apdu("9060000000"), Hex("0404823000110591AF"));  // standard back modulation
}

// Random ID (option 00 bit 1) from the next power-up: a new 4-byte 08...
// ID with ATQA 0304 and SAK 20 at each activation; GetVersion hides the UID,
// Read_Sig needs a session, GetCardUID still gives the real UID.
TEST(Ntag424Card, RandomIdAfterAPowerCycle) {
    SeededCard t;
    const Bytes uid(Ntag424Card::kUid.begin(), Ntag424Card::kUid.end());
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    ASSERT_EQ(t.host.Command(0x5C, {0x00}, {0x02}, Mode::Full).sw, 0x9100);
    t.card->WakeUpAndSelect();
    EXPECT_EQ(t.card->Identity().uid, uid) << "in effect only after a power cycle";

    std::set<Bytes> ids;
    for (int tap = 0; tap < 3; ++tap) {
        t.card->FieldReset();
        EXPECT_EQ(t.card->Request(), std::optional<uint16_t>(0x0304));
        const auto cl1 = t.card->Anticollision(1, {}, 0);
        ASSERT_TRUE(cl1.has_value());
        EXPECT_EQ((*cl1)[0], 0x08);
        EXPECT_EQ((*cl1)[4], (*cl1)[0] ^ (*cl1)[1] ^ (*cl1)[2] ^ (*cl1)[3]) << "BCC";
        EXPECT_EQ(t.card->Select(1, *cl1), std::optional<uint8_t>(0x20));
        ids.insert(Bytes(cl1->begin(), cl1->begin() + 4));
    }
    EXPECT_EQ(ids.size(), 3u);

    t.host.Forget();
    EXPECT_EQ(t.Apdu("9060000000"), Hex("0404023000110591AF"));
    EXPECT_EQ(t.Apdu("90AF000000"), Hex("0404020102110591AF"));
    EXPECT_EQ(t.Apdu("90AF000000"), Hex("00000000000000 544C5652 40 12 26 9100")) << "no UID";
    EXPECT_EQ(t.Apdu("903C0000010000"), Hex("910B")) << "no signature without a session";
    ASSERT_EQ(t.host.SelectApplication().sw, 0x9000);
    ASSERT_TRUE(t.host.Authenticate(0, kZeroKey));
    const Answer real = t.host.Command(0x51, {}, {}, Mode::Full);
    EXPECT_EQ(real.sw, 0x9100);
    EXPECT_EQ(real.data, uid);
    const Answer sig = t.host.Command(0x3C, {0x00}, {}, Mode::Full);
    EXPECT_EQ(sig.sw, 0x9100);
    EXPECT_TRUE(n::VerifyReadSig(n::ReadSigTestPublicKey(), uid, sig.data));
}

}  // namespace
