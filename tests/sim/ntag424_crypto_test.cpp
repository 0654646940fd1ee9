// SPDX-License-Identifier: Apache-2.0
// The NTAG 424 DNA's cryptography against NXP's own worked examples
// (application note AN12196 Rev 1.8, tables named in each case): SDM session
// keys, SUN decryption and SDMMAC, the EV2 authentication's session keys,
// the IVs and truncated MACs of CommMode.MAC and Full, ChangeKey's CRC32 and
// the originality signature's check.
#include <gtest/gtest.h>

#include <string>

#include "card/crc.h"
#include "sim/model/ntag424/crypto.h"
#include "sim/model/ntag424/read_sig.h"
#include "tests/sim/desfire_hex.h"

namespace {

using desfire_test::Hex;
using sim::ntag424::Bytes;
namespace n = sim::ntag424;

const Bytes kZeroKey(16, 0x00);

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// AN §4.3 Table 2: the SDM session keys from the UID and the counter.
TEST(Ntag424Sdm, SessionKeysOfTable2) {
    const n::SdmKeys keys = n::DeriveSdmKeys(Hex("5ACE7E50AB65D5D51FD5BF5A16B8205B"), Hex("04C767F2066180"),
                                             Hex("010000"), true, true);
    EXPECT_EQ(keys.enc, Hex("66DA61797E23DECA5D8ECA13BBADF7A9"));
    EXPECT_EQ(keys.mac, Hex("3A3E8110E05311F7A3FCF0D969BF2B48"));
}

// AN Tables 3, 4 and 6: encrypted PICCData decrypted with the SDMMetaReadKey
// into tag, UID, counter and padding; and encrypted back with that padding.
TEST(Ntag424Sdm, PiccDataOfTables3To6) {
    struct Case {
        const char* table;
        const char* cryptogram;
        const char* plain;
    };
    const Case cases[] = {
        {"Table 3", "EF963FF7828658A599F3041510671E88", "C704DE5F1EACC0403D0000DA5CF60941"},
        {"Table 4", "FDE4AFA99B5C820A2C1BB0F1C792D0EB", "C704958CAA5C5E80010000851ECB67D4"},
        {"Table 6", "FD91EC264309878BE6345CBE53BADF40", "C704958CAA5C5E80080000A243C86DFC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const Bytes plain = Hex(c.plain);
        const auto picc = n::DecryptPiccData(kZeroKey, Hex(c.cryptogram));
        ASSERT_TRUE(picc.has_value());
        EXPECT_EQ(picc->tag, 0xC7);
        EXPECT_EQ(picc->uid, Bytes(plain.begin() + 1, plain.begin() + 8));
        EXPECT_EQ(picc->readCtr, Bytes(plain.begin() + 8, plain.begin() + 11));
        EXPECT_EQ(n::EncryptPiccData(kZeroKey, picc->uid, picc->readCtr, Bytes(plain.begin() + 11, plain.end())),
                  Hex(c.cryptogram));
    }
    // A tag without the counter and one with a UID length other than 7.
    EXPECT_EQ(n::DecryptPiccData(kZeroKey, n::EncryptPiccData(kZeroKey, Hex("04958CAA5C5E80"), {}, {}))->readCtr,
              Bytes{});
    Bytes bad = Hex("C604958CAA5C5E80010000851ECB67D4");
    EXPECT_FALSE(n::DecryptPiccData(kZeroKey, n::EncryptEcb(kZeroKey, bad)).has_value());
}

// AN §4.4.3 Table 4: SDMENCFileData, its key and IV; and the URL's cmac,
// over the ENC text and "&cmac=" as in Table 6.
TEST(Ntag424Sdm, EncryptedFileDataOfTable4) {
    const Bytes uid = Hex("04958CAA5C5E80");
    const Bytes ctr = Hex("010000");
    EXPECT_EQ(n::SessionVector(0xA5, 0x5A, Bytes(16, 1), Bytes(16, 2)).size(), 32u);
    const n::SdmKeys keys = n::DeriveSdmKeys(kZeroKey, uid, ctr, true, true);
    EXPECT_EQ(keys.enc, Hex("8097D73344D53F963B09E23E03B62336"));
    EXPECT_EQ(n::SdmFileDataIv(keys.enc, ctr), Hex("7B3F3CFC39D3B7FF5868636E38AF7C3A"));
    const Bytes cryptogram = Hex("94592FDE69FA06E8E3B6CA686A22842B");
    EXPECT_EQ(n::DecryptSdmFileData(keys.enc, ctr, cryptogram), Bytes(16, 'x'));
    EXPECT_EQ(n::EncryptSdmFileData(keys.enc, ctr, Bytes(16, 'x')), cryptogram);
    EXPECT_EQ(n::AsciiHex(cryptogram), "94592FDE69FA06E8E3B6CA686A22842B");
    EXPECT_EQ(n::MacT(keys.mac, Ascii("94592FDE69FA06E8E3B6CA686A22842B&cmac=")), Hex("C48B89C17A233B2C"));
}

// AN §4.4.4.2.1 Table 5 and its walk-through: the SDMMAC of an empty input,
// with the CMAC's own intermediate values (L, K1, K2, M1).
TEST(Ntag424Sdm, EmptyInputMacOfTable5) {
    const n::SdmKeys keys = n::DeriveSdmKeys(kZeroKey, Hex("04DE5F1EACC040"), Hex("3D0000"), true, true);
    EXPECT_EQ(keys.mac, Hex("3FB5F6E3A807A03D5E3570ACE393776F"));
    const Bytes l = n::EncryptEcb(keys.mac, Bytes(16, 0x00));
    EXPECT_EQ(l, Hex("0e2f0c519f60eb99497eed68b3f7c5a5"));
    const auto twice = [](const Bytes& in) {  // doubling in GF(2^128), as SP 800-38B derives subkeys
        Bytes out(16);
        for (size_t i = 0; i < 16; ++i) {
            out[i] = static_cast<uint8_t>(in[i] << 1 | (i + 1 < 16 ? in[i + 1] >> 7 : 0));
        }
        if ((in[0] & 0x80) != 0) {
            out[15] ^= 0x87;
        }
        return out;
    };
    const Bytes k1 = twice(l);
    const Bytes k2 = twice(k1);
    EXPECT_EQ(k1, Hex("1c5e18a33ec1d73292fddad167ef8b4a"));
    EXPECT_EQ(k2, Hex("38bc31467d83ae6525fbb5a2cfdf1694"));
    Bytes m1 = k2;
    m1[0] ^= 0x80;
    EXPECT_EQ(m1, Hex("b8bc31467d83ae6525fbb5a2cfdf1694"));
    EXPECT_EQ(n::EncryptEcb(keys.mac, m1), Hex("e194c7ee12d9f7ee8a65c8331b704386"));
    EXPECT_EQ(n::Cmac(keys.mac, {}), Hex("e194c7ee12d9f7ee8a65c8331b704386"));
    EXPECT_EQ(n::MacT(keys.mac, {}), Hex("94EED9EE65337086"));
}

// AN §4.4.4.2.2 Table 6: the SDMMAC over the mirrored file bytes 0x44..0x69;
// and the counter only in SV2 when it is mirrored.
TEST(Ntag424Sdm, FileDataMacOfTable6) {
    const Bytes uid = Hex("04958CAA5C5E80");
    const Bytes ctr = Hex("080000");
    const n::SdmKeys keys = n::DeriveSdmKeys(kZeroKey, uid, ctr, true, true);
    EXPECT_EQ(keys.mac, Hex("3ED0920E5E6A0320D823D5987FEAFBB1"));
    const Bytes input = Ascii("CEE9A53E3E463EF1F459635736738962&cmac=");
    EXPECT_EQ(input, Hex("434545394135334533453436334546314634353936333537333637333839363226636d61633d"));
    EXPECT_EQ(n::Cmac(keys.mac, input), Hex("81EC45C175E72FF6FAC61BC7AB3BAEF6"));
    EXPECT_EQ(n::MacT(keys.mac, input), Hex("ECC1E7F6C6C73BF6"));
    EXPECT_EQ(n::DecryptSdmFileData(keys.enc, ctr, Hex("CEE9A53E3E463EF1F459635736738962")), Bytes(16, 'x'));
    EXPECT_NE(n::DeriveSdmKeys(kZeroKey, uid, ctr, true, false).mac, keys.mac);
    EXPECT_EQ(n::DeriveSdmKeys(kZeroKey, uid, ctr, true, false).enc, keys.enc);
}

// AN §5.4 Table 9's plain data is itself a SUN message whose Cmac is the
// empty-input SDMMAC of its UID and counter.
TEST(Ntag424Sdm, SunMessageInsideTable9) {
    const n::SdmKeys keys = n::DeriveSdmKeys(kZeroKey, Hex("0421654ACF4C80"), Hex("010000"), true, true);
    EXPECT_EQ(n::MacT(keys.mac, {}), Hex("21E23608266E3CEA"));
}

// AN §6.6 Table 14 (key 0), Table 20 (key 3) and Table 24 (NonFirst, key 0):
// the host's side of the EV2 authentication and the session keys.
TEST(Ntag424Auth, SessionKeysOfTables14_20_24) {
    struct Case {
        const char* table;
        const char* encRndB;
        const char* rndB;
        const char* rndA;
        const char* token;   // E(K, RndA || RndB')
        const char* answer;  // First: E(K, TI || RndA' || caps); NonFirst: E(K, RndA')
        const char* sv1;
        const char* encKey;
        const char* macKey;
    };
    const Case cases[] = {
        {"Table 14", "A04C124213C186F22399D33AC2A30215", "B9E2FC789B64BF237CCCAA20EC7E6E48",
         "13C5DB8A5930439FC3DEF9A4C675360F", "35C3E05A752E0144BAC0DE51C1F22C56B34408A23D8AEA266CAB947EA8E0118D",
         "3FA64DB5446D1F34CD6EA311167F5E4985B89690C04A05F17FA7AB2F08120663",
         "A55A0001008013C56268A548D8FBBF237CCCAA20EC7E6E48C3DEF9A4C675360F", "1309C877509E5A215007FF0ED19CA564",
         "4C6626F5E72EA694202139295C7A7FC7"},
        {"Table 20", "B875CEB0E66A6C5CD00898DC371F92D1", "91517975190DCEA6104948EFA3085C1B",
         "B98F4C50CF1C2E084FD150E33992B048", "FF0306E47DFBC50087C4D8A78E88E62DE1E8BE457AA477C707E2F0874916A8B1",
         "0CC9A8094A8EEA683ECAAC5C7BF20584206D0608D477110FC6B3D5D3F65C3A6A",
         "A55A00010080B98FDD01B6693705CEA6104948EFA3085C1B4FD150E33992B048", "7A93D6571E4B180FCA6AC90C9A7488D4",
         "FC4AF159B62E549B5812394CAB1918CC"},
        {"Table 24", "A6A2B3C572D06C097BB8DB70463E22DC", "6924E8D09722659A2E7DEC68E66312B8",
         "60BE759EDA560250AC57CDDC11743CF6", "BE7D45753F2CAB85F34BC60CE58B940763FE969658A532DF6D95EA2773F6E991",
         "B888349C24B315EAB5B589E279C8263E",
         "A55A0001008060BE1CBA32869572659A2E7DEC68E66312B8AC57CDDC11743CF6", "4CF3CB41A22583A61E89B158D252FC53",
         "5529860B2FC5FB6154B7F28361D30BF9"},
    };
    const Bytes zeroIv(16, 0x00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const Bytes rndA = Hex(c.rndA);
        const Bytes rndB = Hex(c.rndB);
        EXPECT_EQ(n::DecryptCbc(kZeroKey, zeroIv, Hex(c.encRndB)), rndB);
        Bytes token = rndA;
        const Bytes rotated = n::RotateLeft(rndB);
        token.insert(token.end(), rotated.begin(), rotated.end());
        EXPECT_EQ(n::EncryptCbc(kZeroKey, zeroIv, token), Hex(c.token));
        const Bytes answer = n::DecryptCbc(kZeroKey, zeroIv, Hex(c.answer));
        const Bytes rndA1 = n::RotateLeft(rndA);
        const size_t at = answer.size() == 32 ? 4 : 0;  // First: TI before RndA'
        EXPECT_EQ(Bytes(answer.begin() + static_cast<std::ptrdiff_t>(at),
                        answer.begin() + static_cast<std::ptrdiff_t>(at + 16)),
                  rndA1);
        EXPECT_EQ(n::SessionVector(0xA5, 0x5A, rndA, rndB), Hex(c.sv1));
        const n::SessionKeys keys = n::DeriveSessionKeys(kZeroKey, rndA, rndB);
        EXPECT_EQ(keys.enc, Hex(c.encKey));
        EXPECT_EQ(keys.mac, Hex(c.macKey));
    }
    // Table 14 steps 18-26: TI, the capabilities and SV2.
    EXPECT_EQ(n::DecryptCbc(kZeroKey, zeroIv,
                            Hex("3FA64DB5446D1F34CD6EA311167F5E4985B89690C04A05F17FA7AB2F08120663")),
              Hex("9D00C4DFC5DB8A5930439FC3DEF9A4C675360F13000000000000000000000000"));
    EXPECT_EQ(n::SessionVector(0x5A, 0xA5, Hex("13C5DB8A5930439FC3DEF9A4C675360F"),
                               Hex("B9E2FC789B64BF237CCCAA20EC7E6E48")),
              Hex("5AA50001008013C56268A548D8FBBF237CCCAA20EC7E6E48C3DEF9A4C675360F"));
}

// AN §5.3 Table 8: GetFileSettings in CommMode.MAC, command and answer.
TEST(Ntag424SecureMessaging, MacModeOfTable8) {
    const Bytes macKey = Hex("8248134A386E86EB7FAF54A52E536CB6");
    const Bytes ti = Hex("7A21085E");
    EXPECT_EQ(n::Cmac(macKey, Hex("F500007A21085E02")), Hex("B565AC978FA46D5784C845CD1444102C"));
    EXPECT_EQ(n::CommandMac(macKey, 0xF5, 0, ti, Hex("02"), {}), Hex("6597A457C8CD442C"));
    const Bytes settings = Hex("0040EEEE000100D1FE001F00004400004400002000006A0000");
    Bytes input = Hex("0001007A21085E");
    input.insert(input.end(), settings.begin(), settings.end());
    EXPECT_EQ(n::Cmac(macKey, input), Hex("DC2A9C473642F3826AE79DA496792086"));
    EXPECT_EQ(n::ResponseMac(macKey, 0x00, 1, ti, settings), Hex("2A474282E7A47986"));
}

struct FullCommand {
    const char* table;
    const char* encKey;
    const char* macKey;
    const char* ti;
    uint16_t cmdCtr;
    uint8_t cmd;
    const char* header;
    const char* plain;       // CmdData before padding
    const char* iv;          // IVc
    const char* cryptogram;  // E(SesAuthENCKey, IVc, CmdData || padding)
    const char* mac;         // MACt of the command
    const char* answerMac;   // MACt of the answer (RC 00, no data); "" when none
};

// AN Tables 9, 18, 19, 22, 26, 27 and 28: commands in CommMode.Full (IV,
// cryptogram, MACt) and the MACt of their answers.
TEST(Ntag424SecureMessaging, FullModeCommandsOfTheNote) {
    const std::string ndef128 =  // Table 15's NDEF message, zeros to 128 bytes (Table 18)
        "0051D1014D5504" + n::AsciiHex(Ascii("choose.url.com/ntag424?e=" + std::string(32, '0') + "&c=" +
                                             std::string(16, '0'))) +
        std::string(2 * (128 - 83), '0');
    const std::string sun128 =  // Table 9's data, zeros to 128 bytes
        "005ED1015B5500687474703A2F2F7777772E6D69666172652E6E65742F70726F64756374732F6E746167733F265549443D3034"
        "323136353441434634433830264374723D30303030303126436D61633D32314532333630383236364533434541" +
        std::string(2 * 32, '0');
    const FullCommand cases[] = {
        // Table 9: the command's MACt is the one in the printed C-APDU; the answer's
        // full CMAC (step 13) does not reproduce, its odd bytes (the MACt, step 12) do.
        {"Table 9", "7305E2CCA5B0377617CDBFEB96C9B358", "8B485037C8C2FB400D79BF0AB956F28F", "856C1841", 0, 0x8D,
         "02000000800000", sun128.c_str(), "81DACD2EB2D257FC556E8952DD665B58",
         "B4716C58E71A09F6D869AB7810C2E94BD02F13DF2159433D581F50185B11535F3E7A068582B04B5E4BDE374A788DF7AD8C4C5473F7"
         "B30D9496BD8F3F8ED51D506D3194FDEA51A877C2EB28A0A8FD2B34E196800A7D2F0AD1CBED98E311E2F7667DA10DF3CF4CE6A5658B"
         "89695EDAD9F5D9AD1E4C41748D34BC6B15A2B45B050F34765F3E9D2CF701E0C7F781477F7B91",
         "B97CBB2A236F876C", "DDDB9EC959B3EFEB"},
        // Table 18: header length 800000 (step 4's 530000 does not give the MAC).
        {"Table 18", "1309C877509E5A215007FF0ED19CA564", "4C6626F5E72EA694202139295C7A7FC7", "9D00C4DF", 0, 0x8D,
         "02000000800000", ndef128.c_str(), "D2CB7277A17841A06654A48188C1F8F5",
         "421C73A27D827658AF481FDFF20A5025B559D0E3AA21E58D347F343CFFC768BFE596C706BC00F2176781D4B0242642A0FF5A42C461"
         "AAF894D9A1284B8C76BCFA658ACD40555D362E08DB15CF421B51283F9064BCBE20E96CAE545B407C9D651A3315B27373772E5DA236"
         "7D2064AE054AF996C6F1F669170FA88CE8C4E3A4A7BBBEF0FD971FF532C3A802AF745660F2B4",
         "D1D9A8499661EBF3", "FC222E5F7A542452"},
        {"Table 19", "1309C877509E5A215007FF0ED19CA564", "4C6626F5E72EA694202139295C7A7FC7", "9D00C4DF", 1, 0x5F,
         "02", "4000E0C1F121200000430000430000", "3E27082AB2ACC1EF55C57547934E9962",
         "61B6D97903566E84C3AE5274467E89EA", "D799B7C1A0EF7A04", "57BFF87B1241E93D"},
        // Table 22: the answer's MACt is C26D…, not the FC22… printed at step 20.
        {"Table 22", "7A93D6571E4B180FCA6AC90C9A7488D4", "FC4AF159B62E549B5812394CAB1918CC", "7614281A", 0, 0x8D,
         "030000000A0000", "0102030405060708090A", "4C651A64261A90307B6C293F611C7F7B",
         "6B5E6804909962FC4E3FF5522CF0F843", "6C0C53315B9C73AA", "C26D236E4A7C046D"},
        {"Table 26", "4CF3CB41A22583A61E89B158D252FC53", "5529860B2FC5FB6154B7F28361D30BF9", "7614281A", 2, 0xC4,
         "02", "F3847D627727ED3BC9C4CC050489B96601789DFADC", "307EDE1814707F30CFE603DD6CA62353",
         "2CF362B7BF4311FF3BE1DAA295E8C68DE09050560D19B9E16C2393AE9CD1FAC7", "5D0CE20BCD1D06E6", "203BB55D1089D587"},
        {"Table 27", "4CF3CB41A22583A61E89B158D252FC53", "5529860B2FC5FB6154B7F28361D30BF9", "7614281A", 3, 0xC4,
         "00", "5004BF991F408672B1EF00F08F9E864701", "01602D579423B2797BE8B478B0B4D27B",
         "C0EB4DEEFEDDF0B513A03A95A75491818580503190D4D05053FF75668A01D6FD", "A6610234BDED6432", ""},
        {"Table 28", "7951A705F47F3C29B596454DC1490383", "FE4EDBF46536557E304682F33E63A84F", "D779B1D0", 0, 0x5C,
         "00", "02", "FEFB918047F385563FA8356DE86E5182", "8EA0138A7AF6FC8E99DF2A3A305602C4", "3A7A3C9228C3134A",
         "86044208CAD1676A"},
    };
    for (const FullCommand& c : cases) {
        SCOPED_TRACE(c.table);
        const Bytes ti = Hex(c.ti);
        const Bytes iv = n::CommandIv(Hex(c.encKey), ti, c.cmdCtr);
        EXPECT_EQ(iv, Hex(c.iv));
        const Bytes cryptogram = n::EncryptCbc(Hex(c.encKey), iv, n::Pad(Hex(c.plain)));
        EXPECT_EQ(cryptogram, Hex(c.cryptogram));
        EXPECT_EQ(n::Unpad(n::DecryptCbc(Hex(c.encKey), iv, cryptogram)), Hex(c.plain));
        EXPECT_EQ(n::CommandMac(Hex(c.macKey), c.cmd, c.cmdCtr, ti, Hex(c.header), cryptogram), Hex(c.mac));
        if (std::string(c.answerMac).empty()) {
            continue;
        }
        EXPECT_EQ(n::ResponseMac(Hex(c.macKey), 0x00, static_cast<uint16_t>(c.cmdCtr + 1), ti, {}),
                  Hex(c.answerMac));
    }
    // The full CMACs the note prints for Tables 18, 19, 22, 26, 27 and 28.
    EXPECT_EQ(n::Cmac(Hex("4C6626F5E72EA694202139295C7A7FC7"),
                      Hex("5F01009D00C4DF0261B6D97903566E84C3AE5274467E89EA")),
              Hex("7BD75F991CB7A2C18DA09EEF047A8D04"));
    EXPECT_EQ(n::Cmac(Hex("4C6626F5E72EA694202139295C7A7FC7"), Hex("0001009D00C4DF")),
              Hex("96FC5A22A22EC05F377A635407242252"));
    EXPECT_EQ(n::Cmac(Hex("4C6626F5E72EA694202139295C7A7FC7"), Hex("0002009D00C4DF")),
              Hex("5457D1BFEBF8777B911222411CE9773D"));
    EXPECT_EQ(n::Cmac(Hex("FC4AF159B62E549B5812394CAB1918CC"),
                      Hex("8D00007614281A030000000A00006B5E6804909962FC4E3FF5522CF0F843")),
              Hex("426CD70CE153ED315E5B139CB97384AA"));
    EXPECT_EQ(n::Cmac(Hex("FC4AF159B62E549B5812394CAB1918CC"), Hex("0001007614281A")),
              Hex("86C2486D35237F6E974A437C4004C46D"));
    EXPECT_EQ(n::Cmac(Hex("5529860B2FC5FB6154B7F28361D30BF9"),
                      Hex("C402007614281A022CF362B7BF4311FF3BE1DAA295E8C68DE09050560D19B9E16C2393AE9CD1FAC7")),
              Hex("EA5D2E0CBFE24C0BCBCD501D21060EE6"));
    EXPECT_EQ(n::Cmac(Hex("5529860B2FC5FB6154B7F28361D30BF9"),
                      Hex("C403007614281A00C0EB4DEEFEDDF0B513A03A95A75491818580503190D4D05053FF75668A01D6FD")),
              Hex("B7A60161F202EC3489BD4BEDEF64BB32"));
    EXPECT_EQ(n::Cmac(Hex("FE4EDBF46536557E304682F33E63A84F"), Hex("5C0000D779B1D0008EA0138A7AF6FC8E99DF2A3A305602C4")),
              Hex("393A297A133CAA920F28A5C3B9138A4A"));
    EXPECT_EQ(n::Cmac(Hex("FE4EDBF46536557E304682F33E63A84F"), Hex("000100D779B1D0")),
              Hex("F18690046942890879CAF1D17567336A"));
}

// AN Table 26: ChangeKey's CRC32 of the new key, and the IV input.
TEST(Ntag424SecureMessaging, ChangeKeyCrcOfTable26) {
    const auto crc = card::DesfireCrc32(Hex("F3847D627727ED3BC9C4CC050489B966"));
    EXPECT_EQ(Bytes(crc.begin(), crc.end()), Hex("789DFADC"));
    EXPECT_EQ(n::EncryptEcb(Hex("4CF3CB41A22583A61E89B158D252FC53"), Hex("A55A7614281A02000000000000000000")),
              Hex("307EDE1814707F30CFE603DD6CA62353"));
}

// AN §7.3 Table 29: GetCardUID in CommMode.Full, a command with no data
// and an encrypted answer (its MAC input has no command byte).
TEST(Ntag424SecureMessaging, GetCardUidOfTable29) {
    const Bytes macKey = Hex("379D32130CE61705DD5FD8C36B95D764");
    const Bytes encKey = Hex("2B4D963C014DC36F24F69A50A394F875");
    const Bytes ti = Hex("DF055522");
    EXPECT_EQ(n::Cmac(macKey, Hex("510000DF055522")), Hex("CC8E8C2CD015945AFDDD7DA9B19BB9E3"));
    EXPECT_EQ(n::CommandMac(macKey, 0x51, 0, ti, {}, {}), Hex("8E2C155ADDA99BE3"));
    const Bytes answer = Hex("70756055688505B52A5E26E59E329CD6");
    Bytes input = Hex("000100DF055522");
    input.insert(input.end(), answer.begin(), answer.end());
    EXPECT_EQ(n::Cmac(macKey, input), Hex("F4593D5FAB671F225798C4EA894195B7"));
    EXPECT_EQ(n::ResponseMac(macKey, 0x00, 1, ti, answer), Hex("595F672298EA41B7"));
    const Bytes iv = n::ResponseIv(encKey, ti, 1);
    EXPECT_EQ(iv, Hex("7F6BB0B278EA054CBD238C5D9E9E342B"));
    EXPECT_EQ(n::DecryptCbc(encKey, iv, answer), Hex("04958CAA5C5E80800000000000000000"));
    EXPECT_EQ(n::Unpad(n::DecryptCbc(encKey, iv, answer)), Hex("04958CAA5C5E80"));
}

// AN §8.2 Table 30: NXP's signature of a real tag's UID checks with NXP's
// public key (secp224r1, the UID unhashed); a changed UID does not.
TEST(Ntag424Signature, NxpSignatureOfTable30Verifies) {
    const Bytes publicKey = Hex("048A9B380AF2EE1B98DC417FECC263F8449C7625CECE82D9B916C992DA209D68422B81EC20B65A66B5102A"
                                "61596AF3379200599316A00A1410");
    const Bytes signature = Hex("D1940D17CFEDA4BFF80359AB975F9F6514313E8F90C1D3CAAF5941AD"
                                "744A1CDF9A83F883CAFE0FE95D1939B1B7E47113993324473B785D21");
    EXPECT_TRUE(n::VerifyReadSig(publicKey, Hex("04518DFAA96180"), signature));
    EXPECT_FALSE(n::VerifyReadSig(publicKey, Hex("04518DFAA96181"), signature));
}

// The simulated tag's signature checks with the project's test key (the
// public point sim/README.md prints), never with NXP's.
TEST(Ntag424Signature, TestKeySignatureVerifiesWithTheTestKeyOnly) {
    const Bytes uid = Hex("04518DFAA96180");
    const auto signature = n::ReadSigSignature(uid);
    EXPECT_EQ(n::ReadSigTestPublicKey(),
              Hex("0466AB4CE701E9737078F4F62EECA36766C9CCDDAC33184FA4BD953D29148A3F35B7658EC91715CBFC2A260E3080860D"
                  "AFD1E0B5B747367825"));
    EXPECT_TRUE(n::VerifyReadSig(n::ReadSigTestPublicKey(), uid, signature));
    EXPECT_FALSE(n::VerifyReadSig(n::ReadSigTestPublicKey(), Hex("04518DFAA96181"), signature));
    const Bytes nxpKey = Hex("048A9B380AF2EE1B98DC417FECC263F8449C7625CECE82D9B916C992DA209D68422B81EC20B65A66B5"
                             "102A61596AF3379200599316A00A1410");
    EXPECT_FALSE(n::VerifyReadSig(nxpKey, uid, signature));
}

// Padding: a full block added to whole blocks; bad padding refused.
TEST(Ntag424SecureMessaging, PaddingRules) {
    EXPECT_EQ(n::Pad(Bytes(16, 1)).size(), 32u);
    EXPECT_EQ(n::Pad({}), Hex("80000000000000000000000000000000"));
    EXPECT_EQ(n::Unpad(n::Pad(Bytes(16, 1))), Bytes(16, 1));
    EXPECT_FALSE(n::Unpad(Hex("01020300000000000000000000000000")).has_value());
    EXPECT_FALSE(n::Unpad(Hex("00000000000000000000000000000000")).has_value());
    EXPECT_FALSE(n::Unpad(Hex("800000")).has_value());
}

}  // namespace
