// SPDX-License-Identifier: Apache-2.0
// The DESFire ciphers, CMAC and authentications against known answers:
// recorded card transcripts (legacy DES, AES, ISO three-key 3DES), the
// NIST CMAC examples and a DES block.
#include <gtest/gtest.h>

#include <ostream>

#include "card/desfire_codes.h"
#include "sim/model/desfire/session.h"
#include "tests/sim/desfire_hex.h"

namespace {

using desfire_test::Hex;
using sim::desfire::Bytes;
using sim::desfire::Cipher;
using sim::desfire::CipherKind;
using sim::desfire::Key;
using sim::desfire::KeyCrypto;
using sim::desfire::Scheme;
using sim::desfire::Session;
namespace cmd = card::desfire::cmd;

// The DES check runs one block each way under a single 8-byte key. Cmac takes its IV by reference
// and leaves the tag in it. The 40-byte AES message is two full blocks and an 8-byte partial
// block, so the whole-message tag also covers a padded last block.
TEST(DesfireCipher, DesBlockAndAesCmacKnownAnswers) {
    const Cipher des(CipherKind::Des, Hex("0101010101010101"));
    EXPECT_EQ(des.EncryptEcb(Hex("d659e17043a84068")), Hex("730ddfada4d20789"));
    EXPECT_EQ(des.DecryptEcb(Hex("730ddfada4d20789")), Hex("d659e17043a84068"));

    const Cipher aes(CipherKind::Aes, Hex("2b7e151628aed2a6abf7158809cf4f3c"));
    const Bytes m = Hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51 30c81c46a35ce411");
    Bytes iv(16, 0x00);
    EXPECT_EQ(aes.Cmac(Bytes(m.begin(), m.begin() + 16), iv), Hex("070a16b46b4d4144f79bdd9dd04a287c"));
    EXPECT_EQ(iv, Hex("070a16b46b4d4144f79bdd9dd04a287c")) << "the CMAC becomes the IV";
    // The previous Cmac left its tag in iv, so iv is zeroed again. Without this step the 40-byte
    // CMAC would start from a nonzero chain value and not match.
    iv.assign(16, 0x00);
    EXPECT_EQ(aes.Cmac(m, iv), Hex("dfa66747de9ae63030ca32611497c827"));
    // Started from the chain value the first block leaves, the CMAC of the
    // rest is the CMAC of the whole.
    iv = aes.EncryptEcb(Bytes(m.begin(), m.begin() + 16));
    // After one full block that is not the last, the chain value from a zero IV is that block's
    // plain ECB encryption. MACing the remaining 24 bytes from it gives the whole-message tag, so
    // Cmac must feed the IV in as the CBC chain value and not restart from zero.
    EXPECT_EQ(aes.Cmac(Bytes(m.begin() + 16, m.end()), iv), Hex("dfa66747de9ae63030ca32611497c827"));
}

// EncryptCbc updates its IV argument to carry the chain. Encrypting two 16-byte halves with the
// same iv2 must give the same 32 bytes and final IV as one 32-byte call. DecryptCbc from a fresh
// zero IV then restores the plaintext.
TEST(DesfireCipher, CbcCarriesTheIv) {
    const Cipher aes(CipherKind::Aes, Bytes(16, 0x00));
    const Bytes plain = Hex("00112233445566778899aabbccddeeff 0f0e0d0c0b0a09080706050403020100");
    Bytes iv(16, 0x00);
    const Bytes whole = aes.EncryptCbc(plain, iv);
    Bytes iv2(16, 0x00);
    Bytes pieces = aes.EncryptCbc(Bytes(plain.begin(), plain.begin() + 16), iv2);
    const Bytes second = aes.EncryptCbc(Bytes(plain.begin() + 16, plain.end()), iv2);
    pieces.insert(pieces.end(), second.begin(), second.end());
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(iv, iv2);
    Bytes back(16, 0x00);
    EXPECT_EQ(aes.DecryptCbc(whole, back), plain);
}

// One recorded authentication. command picks the protocol and key is the card key in hex. rndB is
// the card's random and encryptedRndB is the card's first answer. token is the host's reply,
// answer is the card's final reply, and scheme is the state the session must end in.
struct AuthCase {
    const char* name;
    uint8_t command;
    KeyCrypto crypto;
    const char* key;
    const char* rndB;
    const char* encryptedRndB;
    const char* token;
    const char* answer;
    Scheme scheme;
};

// gtest calls PrintTo to show a parameter; printing only the name keeps failure output to the case
// name instead of a dump of the struct's bytes.
void PrintTo(const AuthCase& c, std::ostream* os) { *os << c.name; }

class DesfireAuthentication : public ::testing::TestWithParam<AuthCase> {};

// The card's half of a recorded authentication, byte for byte.
TEST_P(DesfireAuthentication, ReplaysARecordedCard) {
    const AuthCase& c = GetParam();
    Session session;
    const Key key{Hex(c.key), 0};
    // The recorded RndB is a usable input only if it has the length the session asks for. That is
    // 8 bytes in the legacy DES case and 16 in the AES and three-key cases.
    ASSERT_EQ(session.RandomLength(c.command, key, c.crypto), Hex(c.rndB).size());
    // Begin takes RndB from the caller instead of drawing it, which makes the card's encrypted
    // first answer deterministic and comparable with the transcript.
    EXPECT_EQ(session.Begin(c.command, 0, key, c.crypto, Hex(c.rndB)), Hex(c.encryptedRndB));
    // Finish gives no value when the token does not check out. On success it holds the card's
    // final answer, and the session is left in the case's scheme under key number 0.
    const auto answer = session.Finish(Hex(c.token));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, Hex(c.answer));
    EXPECT_EQ(session.Active(), c.scheme);
    EXPECT_EQ(session.KeyNo(), 0);
}

// The last argument names each instantiation after its case, so a result reads as
// Transcripts/DesfireAuthentication.ReplaysARecordedCard/Aes.
INSTANTIATE_TEST_SUITE_P(
    Transcripts, DesfireAuthentication,
    ::testing::Values(
        AuthCase{"LegacyDes", cmd::kAuthenticateLegacy, KeyCrypto::Des, "00000000000000000000000000000000",
                 "afa2c147cfae67a4", "c93693a0cd32ac39", "e96a7e6d790310e8c0b36ed970782406", "89b5d38c7603dab2",
                 Scheme::Legacy},
        AuthCase{"Aes", cmd::kAuthenticateAes, KeyCrypto::Aes, "00000000000000000000000000000000",
                 "46d48c1fbe390257b7b3ca42a6bbb4a6", "b11dc24387dabbea5ba8ff44571e70d4",
                 "7d9a73cff7a462839ce2e1b07b8236bbf2a6bf0343c7026ff0d3613b9b94b2ce",
                 "2a71a872dfe300fad90e06f3fea48cb5", Scheme::Ev1},
        AuthCase{"Iso3K3Des", cmd::kAuthenticateIso, KeyCrypto::ThreeKey3Des,
                 "000100010001000100000000000000000000000000000000", "2a4cf4f1d739ce51ff9e5583a6a8d06d",
                 "ddd0381efee8790ffecd21ad7d1e621f",
                 "86541a99b9fd2841eeb45c3e744baee3c9148d4febcc0cf6f482c422236c2e41",
                 "273a5a6bcc5ac4af586c40966d808690", Scheme::Ev1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesfireAuthentication, AWrongTokenOpensNoSession) {
    Session session;
    const Key key{Bytes(16, 0x00), 0};
    // Begin's first answer is not checked here; only Finish's handling of a bad token matters.
    session.Begin(cmd::kAuthenticateAes, 0, key, KeyCrypto::Aes, Hex("46d48c1fbe390257b7b3ca42a6bbb4a6"));
    Bytes token = Hex("7d9a73cff7a462839ce2e1b07b8236bbf2a6bf0343c7026ff0d3613b9b94b2ce");
    token.back() ^= 0x01;  // RndB' no longer matches
    EXPECT_FALSE(session.Finish(token).has_value());
    EXPECT_EQ(session.Active(), Scheme::None);
    // A failed Finish also drops the pending step 1, so the same token sent again is refused
    // instead of being checked against the old RndB.
    EXPECT_FALSE(session.Finish(token).has_value()) << "a second token without step 1";
}

// Runs both authentication steps and discards Finish's answer, so callers may leave encryptedRndB
// and answer empty. A token that failed would leave Scheme::None, and the caller's later checks
// would fail instead of this helper.
Session Authenticated(const AuthCase& c) {
    Session session;
    session.Begin(c.command, 0, Key{Hex(c.key), 0}, c.crypto, Hex(c.rndB));
    session.Finish(Hex(c.token));
    return session;
}

// ChangeKeySettings(0F) as the recorded hosts sent it: the cryptogram
// deciphers with the session key to 0F and its checksum; the AES card's
// answer CMAC runs on from the IV the cryptogram left.
TEST(DesfireSecureMessaging, RecordedChangeKeySettings) {
    const AuthCase legacy{"", cmd::kAuthenticateLegacy, KeyCrypto::Des, "00000000000000000000000000000000",
                          "afa2c147cfae67a4", "", "e96a7e6d790310e8c0b36ed970782406", "", Scheme::Legacy};
    Session des = Authenticated(legacy);
    // Decipher gives no value on failure; the 8-byte cryptogram is a single DES block under the
    // legacy session key.
    auto plain = des.Decipher(Hex("73405286c5c8a141"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ((*plain)[0], 0x0F);
    // The first argument is the command code 54, which the checksum covers along with the
    // deciphered settings byte.
    EXPECT_TRUE(des.ChecksumHolds(Hex("54"), *plain, 1));
    EXPECT_TRUE(des.AnswerPlain({}, 0x00).empty()) << "a legacy session adds nothing to a plain answer";

    const AuthCase aesCase{"", cmd::kAuthenticateAes, KeyCrypto::Aes, "00000000000000000000000000000000",
                           "46d48c1fbe390257b7b3ca42a6bbb4a6", "",
                           "7d9a73cff7a462839ce2e1b07b8236bbf2a6bf0343c7026ff0d3613b9b94b2ce", "", Scheme::Ev1};
    Session aes = Authenticated(aesCase);
    plain = aes.Decipher(Hex("4b189ad17dd6d848d77691d5b2fd73a3"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ((*plain)[0], 0x0F);
    EXPECT_TRUE(aes.ChecksumHolds(Hex("54"), *plain, 1));
    EXPECT_FALSE(aes.ChecksumHolds(Hex("55"), *plain, 1)) << "the CRC32 covers the command code";
    // AnswerPlain gets no data and status 00. Calling it before Decipher would give it a different
    // chain value and a different 8 bytes.
    EXPECT_EQ(aes.AnswerPlain({}, 0x00), Hex("c2c1424f83111277"));
}

// The three-key session key A0-3 B0-3 A6-9 B6-9 A12-15 B12-15: the first
// answer CMAC (over status 00, IV 0) as an independent CMAC computes it.
TEST(DesfireSecureMessaging, ThreeKeySessionKey) {
    // Authenticated reads only command, crypto, key, rndB and token; the empty strings fill the
    // fields it ignores.
    const AuthCase iso{"", cmd::kAuthenticateIso, KeyCrypto::ThreeKey3Des,
                       "000100010001000100000000000000000000000000000000", "2a4cf4f1d739ce51ff9e5583a6a8d06d", "",
                       "86541a99b9fd2841eeb45c3e744baee3c9148d4febcc0cf6f482c422236c2e41", "", Scheme::Ev1};
    Session session = Authenticated(iso);
    EXPECT_EQ(session.AnswerPlain({}, 0x00), Hex("2017c48ef7a53cde"));
}

}  // namespace
