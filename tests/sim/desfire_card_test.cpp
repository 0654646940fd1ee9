// SPDX-License-Identifier: Apache-2.0
// The simulated DESFire EV1 card application: framing (native, wrapped,
// ISO SELECT), AF chaining both ways, the status codes of the commands'
// conditions, transactions that take effect only at commit, access rights,
// and an AES session's CMACs and enciphered data.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "reader/reader_status.h"
#include "sim/model/card_factory.h"
#include "sim/model/desfire/desfire_card.h"
#include "tests/sim/desfire_host.h"

namespace {

using desfire_test::Bytes;
using desfire_test::Cipher;
using desfire_test::CipherKind;
using desfire_test::Hex;
using desfire_test::Host;
using sim::desfire::DesfireApp;
using sim::desfire::Storage;

constexpr uint8_t kUid[] = {0x04, 0x52, 0x7B, 0x1A, 0xE2, 0x4C, 0x80};

Bytes Le(uint32_t value, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
Bytes CreateApp(uint32_t aid, uint8_t ks1, uint8_t ks2) { return Cat({{0xCA}, Le(aid, 3), {ks1, ks2}}); }
Bytes Select(uint32_t aid) { return Cat({{0x5A}, Le(aid, 3)}); }
// access: read write read&write change, one nibble each.
Bytes CreateFile(uint8_t code, uint8_t no, uint8_t comm, uint16_t access, uint32_t size) {
    return Cat({{code, no, comm}, Le(access, 2), Le(size, 3)});
}
Bytes CreateValue(uint8_t no, uint16_t access, int32_t lower, int32_t upper, int32_t value, uint8_t limited) {
    return Cat({{0xCC, no, 0x00}, Le(access, 2), Le(static_cast<uint32_t>(lower), 4),
                Le(static_cast<uint32_t>(upper), 4), Le(static_cast<uint32_t>(value), 4), {limited}});
}
Bytes Read(uint8_t no, uint32_t offset, uint32_t length) { return Cat({{0xBD, no}, Le(offset, 3), Le(length, 3)}); }
Bytes Write(uint8_t no, uint32_t offset, const Bytes& data) {
    return Cat({{0x3D, no}, Le(offset, 3), Le(static_cast<uint32_t>(data.size()), 3), data});
}
Bytes Amount(uint8_t code, uint8_t no, int32_t amount) { return Cat({{code, no}, Le(static_cast<uint32_t>(amount), 4)}); }

struct Fixture {
    DesfireApp card{Storage::k4K, kUid, 1};
    Host host{card, {}, {}};
};

TEST(DesfireFraming, NativeAndWrappedGetVersionCarryTheSameThreeFrames) {
    Fixture f;
    const Bytes hw = Hex("04 01 01 01 00 18 05");
    const Bytes sw = Hex("04 01 01 01 04 18 05");
    const Bytes rest = Cat({Bytes(std::begin(kUid), std::end(kUid)), Hex("54 4C 56 52 4E 12 26")});
    EXPECT_EQ(f.host.Frame({0x60}), Cat({{0xAF}, hw}));
    EXPECT_EQ(f.host.Frame({0xAF}), Cat({{0xAF}, sw}));
    EXPECT_EQ(f.host.Frame({0xAF}), Cat({{0x00}, rest}));

    EXPECT_EQ(f.card.Process(Hex("90 60 00 00 00")), Cat({hw, {0x91, 0xAF}}));
    EXPECT_EQ(f.card.Process(Hex("90 AF 00 00 00")), Cat({sw, {0x91, 0xAF}}));
    EXPECT_EQ(f.card.Process(Hex("90 AF 00 00 00")), Cat({rest, {0x91, 0x00}}));
}

TEST(DesfireFraming, IsoSelectWrappedLengthsAndStrayFrames) {
    Fixture f;
    EXPECT_EQ(f.card.Process(Hex("00 A4 04 00 07 D2 76 00 00 85 01 00 00")), Hex("90 00"));
    EXPECT_EQ(f.card.Process(Hex("00 A4 04 00 07 D2 76 00 00 85 01 01 00")), Hex("6A 82"));
    EXPECT_EQ(f.card.Process(Hex("00 B0 00 00 10")), Hex("6D 00"));
    EXPECT_EQ(f.card.Process(Hex("90 5A 00 00 05 00 00 00 00")), Hex("67 00")) << "Lc past the end";
    EXPECT_EQ(f.card.Process(Hex("90 5A 00 00 03 00 00 00 00")), Hex("91 00")) << "with Le";
    EXPECT_EQ(f.card.Process(Hex("90 5A 00 00 03 00 00 00")), Hex("91 00")) << "without Le";
    EXPECT_EQ(f.host.Frame({0xAF}), Hex("CA")) << "AF with no chain";
    EXPECT_EQ(f.host.Frame({0x99}), Hex("1C"));
    // A new command drops a chain half read.
    f.host.Frame({0x60});
    EXPECT_EQ(f.host.Frame({0x45}), Hex("00 0F 01"));
    EXPECT_EQ(f.host.Frame({0xAF}), Hex("CA"));
}

struct StatusCase {
    const char* name;
    std::vector<Bytes> setup;  // each must answer 00
    Bytes command;
    uint8_t status;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

const Bytes kApp = CreateApp(0x000001, 0x0F, 0x02);  // two DES keys, all free
const Bytes kAesApp = CreateApp(0x000002, 0x0F, 0x82);

class DesfireStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DesfireStatus, AnswersTheConditionsStatus) {
    Fixture f;
    for (const auto& command : GetParam().setup) {
        ASSERT_EQ(f.host.Status(command), 0x00) << "setup";
    }
    EXPECT_EQ(f.host.Status(GetParam().command), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, DesfireStatus,
    ::testing::Values(
        StatusCase{"UnknownApplication", {}, Select(0x123456), 0xA0},
        StatusCase{"SelectLength", {}, {0x5A, 0x01}, 0x7E},
        StatusCase{"ApplicationZero", {}, CreateApp(0, 0x0F, 0x01), 0x9E},
        StatusCase{"FifteenKeys", {}, CreateApp(1, 0x0F, 0x0F), 0x9E},
        StatusCase{"NoKeys", {}, CreateApp(1, 0x0F, 0x00), 0x9E},
        StatusCase{"DuplicateApplication", {kApp}, kApp, 0xDE},
        StatusCase{"FileIdsAtPiccLevel", {}, {0x6F}, 0x9D},
        StatusCase{"FormatWithoutAuthentication", {}, {0xFC}, 0xAE},
        StatusCase{"NoSecondPiccKey", {}, {0x64, 0x01}, 0x40},
        StatusCase{"NoSuchApplicationKey", {kApp, Select(1)}, {0x64, 0x02}, 0x40},
        StatusCase{"ChangeKeyWithoutAuthentication", {}, {0xC4, 0x00, 0x00}, 0xAE},
        StatusCase{"AesAuthenticationOfADesKey", {}, {0xAA, 0x00}, 0xAE},
        StatusCase{"LegacyAuthenticationOfAnAesKey", {kAesApp, Select(2)}, {0x0A, 0x00}, 0xAE},
        StatusCase{"MissingFile", {kApp, Select(1)}, Read(5, 0, 1), 0xF0},
        StatusCase{"ReadPastTheEnd", {kApp, Select(1), CreateFile(0xCD, 1, 0, 0xEEEE, 32)}, Read(1, 30, 3), 0xBE},
        StatusCase{"ReadFromTheEnd", {kApp, Select(1), CreateFile(0xCD, 1, 0, 0xEEEE, 32)}, Read(1, 32, 0), 0xBE},
        StatusCase{"CommunicationModeTwo", {kApp, Select(1)}, CreateFile(0xCD, 1, 2, 0xEEEE, 32), 0x9E},
        StatusCase{"FileNumber32", {kApp, Select(1)}, CreateFile(0xCD, 32, 0, 0xEEEE, 32), 0x9E},
        StatusCase{"DuplicateFile", {kApp, Select(1), CreateFile(0xCD, 1, 0, 0xEEEE, 32)},
                   CreateFile(0xCB, 1, 0, 0xEEEE, 32), 0xDE},
        StatusCase{"FileLargerThanTheCard", {kApp, Select(1)}, CreateFile(0xCD, 1, 0, 0xEEEE, 5000), 0x0E},
        StatusCase{"ReadDataOfAValueFile", {kApp, Select(1), CreateValue(3, 0xEEEE, 0, 100, 10, 0)}, Read(3, 0, 1),
                   0x9E},
        StatusCase{"ValueOutsideItsLimits", {kApp, Select(1)}, CreateValue(3, 0xEEEE, 0, 100, 101, 0), 0xBE},
        StatusCase{"CreditPastTheUpperLimit", {kApp, Select(1), CreateValue(3, 0xEEEE, 0, 100, 10, 0)},
                   Amount(0x0C, 3, 91), 0xBE},
        StatusCase{"DebitPastTheLowerLimit", {kApp, Select(1), CreateValue(3, 0xEEEE, -5, 100, 10, 0)},
                   Amount(0xDC, 3, 16), 0xBE},
        StatusCase{"NegativeCredit", {kApp, Select(1), CreateValue(3, 0xEEEE, 0, 100, 10, 0)}, Amount(0x0C, 3, -1),
                   0x9E},
        StatusCase{"LimitedCreditDisabled", {kApp, Select(1), CreateValue(3, 0xEEEE, 0, 100, 10, 0)},
                   Amount(0x1C, 3, 1), 0x9D},
        StatusCase{"ReadWithoutTheReadKey", {kApp, Select(1), CreateFile(0xCD, 1, 0, 0x1FFF, 32)}, Read(1, 0, 1),
                   0xAE},
        StatusCase{"WriteNever", {kApp, Select(1), CreateFile(0xCD, 1, 0, 0xEFFF, 32)}, Write(1, 0, {1}), 0xAE},
        StatusCase{"ListingLengthError", {}, {0x6A, 0x00}, 0x7E},
        StatusCase{"CommitAtPiccLevel", {}, {0xC7}, 0x9D}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesfireCount, TheTwentyNinthApplicationIsACountError) {
    Fixture f;
    for (uint32_t aid = 1; aid <= 28; ++aid) {
        ASSERT_EQ(f.host.Status(CreateApp(aid, 0x0F, 0x01)), 0x00);
    }
    EXPECT_EQ(f.host.Status(CreateApp(29, 0x0F, 0x01)), 0xCE);
    const auto [status, aids] = f.host.Command({0x6A});
    EXPECT_EQ(status, 0x00);
    EXPECT_EQ(aids.size(), 28u * 3);
    EXPECT_EQ(f.host.Frame({0x6A}).front(), 0xAF) << "more than 19 AIDs chain";
}

// ISO file IDs and DF names: GetDFNames gives one application a frame.
TEST(DesfireIsoNames, DfNamesAndIsoFileIds) {
    Fixture f;
    const Bytes nameA = Hex("D2760000850101");
    const Bytes nameB = Hex("A000000001");
    ASSERT_EQ(f.host.Status(Cat({CreateApp(1, 0x0F, 0x21), Hex("10E1"), nameA})), 0x00);
    ASSERT_EQ(f.host.Status(Cat({CreateApp(2, 0x0F, 0x21), Hex("11E1"), nameB})), 0x00);
    EXPECT_EQ(f.host.Status(Cat({CreateApp(3, 0x0F, 0x21), Hex("12E1"), nameA})), 0xDE) << "the same DF name";
    EXPECT_EQ(f.host.Status(Cat({CreateApp(3, 0x0F, 0x01), Hex("12E1")})), 0x7E) << "a file ID without the flag";
    EXPECT_EQ(f.host.Frame({0x6D}), Cat({{0xAF}, Hex("010000 10E1"), nameA}));
    EXPECT_EQ(f.host.Frame({0xAF}), Cat({{0x00}, Hex("020000 11E1"), nameB}));

    ASSERT_EQ(f.host.Status(Select(1)), 0x00);
    ASSERT_EQ(f.host.Status(Cat({{0xCD, 0x01}, Hex("03E1"), {0x00}, Le(0xEEEE, 2), Le(15, 3)})), 0x00);
    ASSERT_EQ(f.host.Status(CreateFile(0xCD, 2, 0, 0xEEEE, 8)), 0x00) << "the file ID is optional";
    EXPECT_EQ(f.host.Command({0x6F}).second, Hex("01 02"));
    EXPECT_EQ(f.host.Command({0x61}).second, Hex("03E1"));
    EXPECT_EQ(f.host.Command({0xF5, 0x01}).second, Cat({{0x00, 0x00}, Le(0xEEEE, 2), Le(15, 3)}));
}

TEST(DesfireChaining, LongWritesAndReadsGoInFramesOf59) {
    Fixture f;
    ASSERT_EQ(f.host.Status(kApp), 0x00);
    ASSERT_EQ(f.host.Status(Select(1)), 0x00);
    ASSERT_EQ(f.host.Status(CreateFile(0xCD, 1, 0, 0xEEEE, 100)), 0x00);
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7);
    }
    const Bytes write = Write(1, 0, data);
    // The host splits the command: the card asks for the rest with AF.
    EXPECT_EQ(f.host.Frame(Bytes(write.begin(), write.begin() + 60)), Hex("AF"));
    EXPECT_EQ(f.host.Frame(Cat({{0xAF}, Bytes(write.begin() + 60, write.end())})), Hex("00"));

    const Bytes first = f.host.Frame(Read(1, 0, 0));
    ASSERT_EQ(first.size(), 60u);
    EXPECT_EQ(first[0], 0xAF);
    const Bytes second = f.host.Frame({0xAF});
    EXPECT_EQ(second[0], 0x00);
    EXPECT_EQ(Cat({Bytes(first.begin() + 1, first.end()), Bytes(second.begin() + 1, second.end())}), data);
    EXPECT_EQ(f.host.Command(Read(1, 98, 2)).second, Bytes(data.end() - 2, data.end()));
}

TEST(DesfireTransactions, BackupAndValueFilesChangeOnlyAtCommit) {
    Fixture f;
    for (const Bytes& c : {kApp, Select(1), CreateFile(0xCB, 1, 0, 0xEEEE, 4), CreateValue(2, 0xEEEE, 0, 1000, 100, 1)}) {
        ASSERT_EQ(f.host.Status(c), 0x00);
    }
    auto value = [&] { return f.host.Command({0x6C, 0x02}).second; };
    ASSERT_EQ(f.host.Status(Write(1, 0, Hex("01020304"))), 0x00);
    ASSERT_EQ(f.host.Status(Amount(0xDC, 2, 30)), 0x00);
    EXPECT_EQ(f.host.Command(Read(1, 0, 4)).second, Hex("00000000")) << "before commit";
    EXPECT_EQ(value(), Le(100, 4));
    ASSERT_EQ(f.host.Status({0xC7}), 0x00);
    EXPECT_EQ(f.host.Command(Read(1, 0, 4)).second, Hex("01020304"));
    EXPECT_EQ(value(), Le(70, 4));

    // Aborted, and lost when the card leaves the field.
    ASSERT_EQ(f.host.Status(Write(1, 0, Hex("AAAAAAAA"))), 0x00);
    ASSERT_EQ(f.host.Status({0xA7}), 0x00);
    ASSERT_EQ(f.host.Status({0xC7}), 0x00);
    EXPECT_EQ(f.host.Command(Read(1, 0, 4)).second, Hex("01020304"));
    ASSERT_EQ(f.host.Status(Amount(0x0C, 2, 500)), 0x00);
    f.card.Reset();
    ASSERT_EQ(f.host.Status(Select(1)), 0x00);
    ASSERT_EQ(f.host.Status({0xC7}), 0x00);
    EXPECT_EQ(value(), Le(70, 4));

    // LimitedCredit gives back at most the last committed debits, once.
    EXPECT_EQ(f.host.Status(Amount(0x1C, 2, 31)), 0xBE);
    ASSERT_EQ(f.host.Status(Amount(0x1C, 2, 30)), 0x00);
    ASSERT_EQ(f.host.Status({0xC7}), 0x00);
    EXPECT_EQ(value(), Le(100, 4));
    EXPECT_EQ(f.host.Status(Amount(0x1C, 2, 1)), 0xBE);
}

TEST(DesfireKeys, LockedListingAndKeyVersion) {
    Fixture f;
    // An application whose settings (09) leave out free directory listing.
    ASSERT_EQ(f.host.Status(CreateApp(1, 0x09, 0x82)), 0x00);
    ASSERT_EQ(f.host.Status(Select(1)), 0x00);
    EXPECT_EQ(f.host.Status({0x45}), 0xAE);
    EXPECT_EQ(f.host.Status({0x6F}), 0xAE);
    EXPECT_EQ(f.host.Command({0x64, 0x01}), (std::pair<uint8_t, Bytes>{0x00, {0x00}})) << "no authentication needed";
    ASSERT_TRUE(f.host.AuthenticateAes(0, Bytes(16, 0x00)));
    EXPECT_EQ(f.host.MacedCommand({0x45}), (std::pair<uint8_t, Bytes>{0x00, {0x09, 0x82}}));
}

TEST(DesfireAesSession, CmacsEncipheredDataAndKeyChanges) {
    Fixture f;
    const uint16_t key1Only = 0x1111;  // every right: key 1
    for (const Bytes& c : {CreateApp(1, 0x0F, 0x82), Select(1), CreateFile(0xCD, 1, 0x03, key1Only, 40),
                           CreateFile(0xCD, 2, 0x01, key1Only, 8)}) {
        ASSERT_EQ(f.host.Status(c), 0x00);
    }
    EXPECT_FALSE(f.host.AuthenticateAes(1, Bytes(16, 0x01))) << "wrong key";
    ASSERT_TRUE(f.host.AuthenticateAes(0, Bytes(16, 0x00)));
    // ChangeKey 1 from key 0: (new XOR old) || version || CRC32(command) || CRC32(new).
    const Bytes newKey = Hex("00112233445566778899AABBCCDDEEFF");
    Bytes plain = newKey;  // old key is zero
    plain.push_back(0x05);
    Bytes covered = Cat({{0xC4, 0x01}, plain});
    const auto crc1 = card::DesfireCrc32(covered);
    const auto crc2 = card::DesfireCrc32(newKey);
    plain.insert(plain.end(), crc1.begin(), crc1.end());
    plain.insert(plain.end(), crc2.begin(), crc2.end());
    while (plain.size() % 16 != 0) {
        plain.push_back(0x00);
    }
    Bytes changeKey{0xC4, 0x01};
    const Bytes enc = f.host.session->EncryptCbc(plain, f.host.iv);
    changeKey.insert(changeKey.end(), enc.begin(), enc.end());
    EXPECT_EQ(f.host.Send(changeKey).first, 0x00);
    EXPECT_EQ(f.host.MacedCommand({0x64, 0x01}), (std::pair<uint8_t, Bytes>{0x00, {0x05}}));

    EXPECT_EQ(f.host.Status(Read(1, 0, 4)), 0xAE) << "key 0 has no right to the file";
    ASSERT_TRUE(f.host.AuthenticateAes(1, newKey));
    // Enciphered write, enciphered read back: data || CRC32(data || status), padded.
    const Bytes data = Hex("0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20");
    EXPECT_EQ(f.host.Send(f.host.Encipher(Cat({{0x3D, 0x01}, Le(0, 3), Le(32, 3)}), data)).first, 0x00);
    Bytes readIv = f.host.iv;
    f.host.session->Cmac(Read(1, 0, 32), readIv);
    const auto [status, cryptogram] = f.host.Command(Read(1, 0, 32));
    ASSERT_EQ(status, 0x00);
    ASSERT_EQ(cryptogram.size(), 48u);
    const Bytes clear = f.host.session->DecryptCbc(cryptogram, readIv);
    f.host.iv = readIv;
    EXPECT_EQ(Bytes(clear.begin(), clear.begin() + 32), data);
    const auto crc = card::DesfireCrc32(Cat({data, {0x00}}));
    EXPECT_EQ(Bytes(clear.begin() + 32, clear.begin() + 36), Bytes(crc.begin(), crc.end()));
    // MACed file: the write carries a CMAC over the whole command.
    Bytes write = Write(2, 0, Hex("CAFEBABE"));
    Bytes mac = f.host.session->Cmac(write, f.host.iv);
    write.insert(write.end(), mac.begin(), mac.begin() + 8);
    EXPECT_EQ(f.host.Send(write).first, 0x00);
    EXPECT_EQ(f.host.MacedCommand(Read(2, 0, 4)).second, Hex("CAFEBABE"));
    // A bad MAC: integrity error, and the session is over.
    Bytes bad = Write(2, 0, Hex("00000000"));
    bad.insert(bad.end(), 8, 0x00);
    EXPECT_EQ(f.host.Status(bad), 0x1E);
    EXPECT_EQ(f.host.Status(Read(2, 0, 4)), 0xAE);
}

TEST(DesfireLegacySession, FormatNeedsThePiccMasterKey) {
    Fixture f;
    ASSERT_EQ(f.host.Status(kApp), 0x00);
    // The zero DES key, legacy: c1 = D(RndA), c2 = D(RndB' xor c1).
    const Cipher des(CipherKind::Des, Bytes(8, 0x00));
    const Bytes first = f.host.Frame({0x0A, 0x00});
    ASSERT_EQ(first.size(), 9u);
    const Bytes rndB = des.DecryptEcb(Bytes(first.begin() + 1, first.end()));
    const Bytes rndA = Hex("0102030405060708");
    const Bytes c1 = des.DecryptEcb(rndA);
    Bytes x = Host::Rotate(rndB);
    for (size_t i = 0; i < 8; ++i) {
        x[i] ^= c1[i];
    }
    const Bytes c2 = des.DecryptEcb(x);
    const Bytes second = f.host.Frame(Cat({{0xAF}, c1, c2}));
    ASSERT_EQ(second.size(), 9u);
    EXPECT_EQ(des.DecryptEcb(Bytes(second.begin() + 1, second.end())), Host::Rotate(rndA));
    EXPECT_EQ(f.host.Frame({0xFC}), Hex("00")) << "legacy: no MAC on a plain answer";
    EXPECT_EQ(f.host.Command({0x6A}).second, Bytes{}) << "the application is gone";
    EXPECT_EQ(f.host.Frame({0x45}), Hex("00 0F 01")) << "master key settings kept";
}

TEST(DesfireCardModel, KindsIdentitiesAndAts) {
    for (const auto kind : {sim::CardKind{"desfire-ev1-2k"}, sim::CardKind{"desfire-ev1-4k"}, sim::CardKind{"desfire-ev1-8k"}}) {
        const auto card = sim::MakeCard(kind);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Identity().atqa, 0x0344);
        EXPECT_EQ(card->Identity().sak, 0x20);
        EXPECT_EQ(card->Identity().uid.size(), 7u);
        EXPECT_EQ(Bytes(card->Ats().begin(), card->Ats().end()), Hex("06 75 77 81 02 80"));
        EXPECT_EQ(sim::ParseCardKind(sim::CardKindName(kind)), kind);
        EXPECT_EQ(sim::MakeCard(kind, Hex("01020304")), nullptr) << "a DESFire has a 7-byte UID";
    }
    // Through the ISO/IEC 14443-4 layer: RATS, then an I-block with a wrapped GetVersion.
    auto card = sim::MakeCard(sim::CardKind{"desfire-ev1-2k"});
    card->WakeUpAndSelect();
    Bytes response;
    ASSERT_EQ(card->Exchange(Hex("90 60 00 00 00"), response), BRISKOLT_OK);
    EXPECT_EQ(response, Hex("04 01 01 01 00 16 05 91 AF"));
    const auto block = card->ReceiveBlock(Hex("03 90 AF 00 00 00"));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, Hex("03 04 01 01 01 04 16 05 91 AF"));
}

// PPS right after the ATS is answered with PPSS; later it is no block the card knows.
TEST(DesfireCardModel, PpsOnlyFirstAfterTheAts) {
    auto card = sim::MakeCard(sim::CardKind{"desfire-ev1-4k"});
    card->WakeUpAndSelect();
    Bytes ats;
    ASSERT_EQ(card->Rats(ats), BRISKOLT_OK);
    EXPECT_EQ(card->ReceiveBlock(Hex("D0 11 00")), std::optional<Bytes>(Hex("D0")));
    EXPECT_EQ(card->ReceiveBlock(Hex("D0 11 00")), std::nullopt) << "a second PPS";
    card->WakeUpAndSelect();
    ASSERT_EQ(card->Rats(ats), BRISKOLT_OK);
    EXPECT_EQ(card->ReceiveBlock(Hex("D0 01")), std::optional<Bytes>(Hex("D0"))) << "without PPS1";
    card->WakeUpAndSelect();
    ASSERT_EQ(card->Rats(ats), BRISKOLT_OK);
    ASSERT_TRUE(card->ReceiveBlock(Hex("02 90 60 00 00 00")).has_value());
    EXPECT_EQ(card->ReceiveBlock(Hex("D0 11 00")), std::nullopt) << "after an I-block";
}

}  // namespace
