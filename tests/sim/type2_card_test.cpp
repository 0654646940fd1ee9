// SPDX-License-Identifier: Apache-2.0
// The Type 2 families through the card's one entry: how each answers the
// identification probes, its page geometry, writes and locks, password,
// counters and signature, and the Ultralight C's authentication with the
// datasheet's known answers.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include "card/type2_identification.h"
#include "sim/model/originality_signature.h"
#include "tests/sim/type2_frames.h"

namespace sim::test {
namespace {

struct KindCase {
    CardKind kind;
    const char* getVersion;  // the answer to 60; "-" for silence
    int lastReadable;        // the last page READ takes
    int lastWritable;        // the last page WRITE takes
};

const KindCase kKinds[] = {
    {CardKind{"ultralight"}, "-", 0x0F, 0x0F},
    {CardKind{"ultralight-c"}, "-", 0x2B, 0x2F},
    {CardKind{"ultralight-ev1-11"}, "0004030101000B03", 0x13, 0x13},
    {CardKind{"ultralight-ev1-21"}, "0004030101000E03", 0x28, 0x28},
    {CardKind{"ntag213"}, "0004040201000F03", 0x2C, 0x2C},
    {CardKind{"ntag215"}, "0004040201001103", 0x86, 0x86},
    {CardKind{"ntag216"}, "0004040201001303", 0xE6, 0xE6},
};

std::string Page(int page) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[page >> 4], digits[page & 0x0F]};
}

// The plain Ultralight stays silent to both probes; the Ultralight C
// answers only 1A; NTAG and EV1 only GET_VERSION.
TEST(Type2Identification, EachFamilyAnswersItsOwnProbeOnly) {
    for (const auto& c : kKinds) {
        SCOPED_TRACE(std::string(CardKindName(c.kind)));
        Type2Fixture version(c.kind);
        EXPECT_EQ(version.Send("60"), c.getVersion);
        Type2Fixture authenticate(c.kind);
        const std::string answer = authenticate.Send("1A 00");
        if (c.kind == CardKind{"ultralight-c"}) {
            EXPECT_EQ(answer.substr(0, 2), "AF");
            EXPECT_EQ(answer.size(), 18U);
        } else {
            EXPECT_EQ(answer, "-");
            EXPECT_EQ(authenticate.card.State(), CardState::Idle) << "a command it lacks sends it back to idle";
        }
    }
}

TEST(Type2Identification, VersionNamesTheFamily) {
    for (const auto& c : kKinds) {
        SCOPED_TRACE(std::string(CardKindName(c.kind)));
        Type2Fixture fixture(c.kind);
        const auto family = card::FamilyFromGetVersion(Hex(c.getVersion));
        if (std::string(c.getVersion) == "-") {
            EXPECT_FALSE(family.has_value());
        } else {
            EXPECT_EQ(family, fixture.card.Family());
        }
    }
}

// READ of the last page rolls over to pages 0-2; one page further is a NAK
// that sends the card back to idle. WRITE takes pages 2 to the last.
TEST(Type2Geometry, LastPagesAndRollOver) {
    for (const auto& c : kKinds) {
        SCOPED_TRACE(std::string(CardKindName(c.kind)));
        Type2Fixture f(c.kind);
        const std::string first = f.Send("30 00");
        const std::string last = f.Send("30" + Page(c.lastReadable));
        ASSERT_EQ(last.size(), 32U);
        EXPECT_EQ(last.substr(8), first.substr(0, 24));
        EXPECT_EQ(f.Send("30" + Page(c.lastReadable + 1)), "NAK 0");
        EXPECT_EQ(f.card.State(), CardState::Idle);
        EXPECT_EQ(f.Send("30 00"), "-");
        f.Reselect();
        EXPECT_EQ(f.Send("A2" + Page(c.lastWritable) + "00000000"), "ACK");
        EXPECT_EQ(f.Send("A2" + Page(c.lastWritable + 1) + "00000000"), "NAK 0");
        f.Reselect();
        EXPECT_EQ(f.Send("A2 01 00000000"), "NAK 0") << "the UID page";
    }
}

// The delivery images: NTAG's CC and empty NDEF message, the configuration
// pages with PWD and PACK reading as zeros and the dynamic lock page's BD.
TEST(Type2Geometry, FactoryImages) {
    const struct {
        CardKind kind;
        const char* read;
        const char* answer;
    } cases[] = {
        {CardKind{"ntag213"}, "30 03", "E1101200 0103A00C 3403 00FE 00000000"},
        {CardKind{"ntag215"}, "30 03", "E1103E00 0300FE00 00000000 00000000"},
        {CardKind{"ntag216"}, "30 03", "E1106D00 0300FE00 00000000 00000000"},
        {CardKind{"ntag213"}, "30 28", "000000BD 040000FF 00000000 00000000"},
        {CardKind{"ntag215"}, "30 82", "000000BD 040000FF 00000000 00000000"},
        {CardKind{"ultralight-ev1-11"}, "30 10", "000000FF 00050000 00000000 00000000"},
        {CardKind{"ultralight-ev1-21"}, "30 24", "000000BD 000000FF 00050000 00000000"},
        {CardKind{"ultralight-c"}, "30 28", "000000BD 00000000 30000000 00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CardKindName(c.kind)) + " " + c.read);
        Type2Fixture f(c.kind);
        EXPECT_EQ(f.Send(c.read), ToHex(Hex(c.answer)));
    }
}

TEST(Type2Commands, FastReadWriteAndCompatibilityWrite) {
    Type2Fixture f(CardKind{"ntag213"});
    const struct {
        const char* frame;
        const char* answer;
    } steps[] = {
        {"A2 04 DEADBEEF", "ACK"},
        {"A0 05", "ACK"},
        {"00112233 44556677 8899AABB CCDDEEFF", "ACK"},
        {"3A 04 05", "DEADBEEF00112233"},
        {"3A 2C 2C", "00000000"},  // PACK reads as zeros
        {"A2 03 00000001", "ACK"},
        {"30 03", "E1101201DEADBEEF0011223300000000"},  // the CC takes bits, never loses them
        {"A2 03 00000000", "ACK"},
        {"3A 03 03", "E1101201"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        EXPECT_EQ(f.Send(step.frame), step.answer);
    }
    for (const char* bad : {"3A 05 04", "3A 2C 2D"}) {
        f.Reselect();
        EXPECT_EQ(f.Send(bad), "NAK 0") << bad;
    }
}

TEST(Type2Locks, StaticAndDynamicLockBitsAndTheirBlockLocks) {
    const struct {
        CardKind kind;
        const char* lockWrite;  // a WRITE setting lock bits
        int lockedPage;
        int freePage;
    } cases[] = {
        {CardKind{"ntag213"}, "A2 02 00001000", 4, 5},                   // L4
        {CardKind{"ntag213"}, "A2 02 00000080", 15, 14},                 // L15
        {CardKind{"ntag213"}, "A2 28 01000000", 0x11, 0x12},             // pages 16-17
        {CardKind{"ntag215"}, "A2 82 02000000", 0x20, 0x30},             // pages 32-47
        {CardKind{"ultralight-ev1-21"}, "A2 24 00010000", 0x20, 0x22},    // byte 1 bit 0: pages 32-33
        {CardKind{"ultralight-c"}, "A2 28 02000000", 0x10, 0x14},         // pages 16-19
        {CardKind{"ultralight-c"}, "A2 28 00800000", 0x2C, 0x27},         // the key pages
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CardKindName(c.kind)) + " " + c.lockWrite);
        Type2Fixture f(c.kind);
        ASSERT_EQ(f.Send(c.lockWrite), "ACK");
        EXPECT_EQ(f.Send("A2" + Page(c.lockedPage) + "01020304"), "NAK 0");
        f.Reselect();
        EXPECT_EQ(f.Send("A2" + Page(c.freePage) + "01020304"), "ACK");
    }

    // A block-lock bit freezes its lock bits; writing zeros clears nothing.
    Type2Fixture ntag(CardKind{"ntag213"});
    EXPECT_EQ(ntag.Send("A2 28 00000100"), "ACK");  // block-lock bit 0: lock bits 0 and 1 frozen
    EXPECT_EQ(ntag.Send("A2 28 07000000"), "ACK");
    EXPECT_EQ(ntag.Send("A2 28 00000000"), "ACK");
    EXPECT_EQ(ntag.Send("30 28").substr(0, 8), "040001BD");
    Type2Fixture ultralight(CardKind{"ultralight"});
    EXPECT_EQ(ultralight.Send("A2 02 FFFF0200"), "ACK");  // BL 9-4: L4-L9 frozen
    EXPECT_EQ(ultralight.Send("A2 02 0000F8FF"), "ACK");
    EXPECT_EQ(ToHex(std::vector<uint8_t>(ultralight.card.RawPage(2).begin(), ultralight.card.RawPage(2).end())),
              "E9480AFC");
}

// PWD_AUTH with the facts' vectors, AUTH0 and PROT, AUTHLIM.
TEST(Type2Password, AuthenticationProtectionAndLimit) {
    Type2Fixture f(CardKind{"ntag213"});
    EXPECT_EQ(f.Send("1B FFFFFFFF"), "0000") << "the factory password, PACK 0000";
    const struct {
        const char* frame;
        const char* answer;
    } steps[] = {
        {"A2 2B ABCDEFFF", "ACK"},
        {"A2 2C 12340000", "ACK"},
        {"30 2B", "0000000000000000041321BE"},  // PWD and PACK never read back; then pages 0 and 1
        {"A2 29 04000010", "ACK"},                       // AUTH0 = 10h: writes from page 16 need the password
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        const std::string answer = f.Send(step.frame);
        EXPECT_EQ(answer.substr(0, std::string(step.answer).size()), step.answer);
    }
    f.Reselect();
    EXPECT_EQ(f.Send("30 10").size(), 32U) << "reads stay free while PROT is 0";
    EXPECT_EQ(f.Send("A2 10 01020304"), "NAK 0");
    f.Reselect();
    EXPECT_EQ(f.Send("1B 01234567"), "NAK 0");
    EXPECT_EQ(f.card.State(), CardState::Idle);
    f.Reselect();
    EXPECT_EQ(f.Send("1B ABCDEFFF"), "1234");
    EXPECT_EQ(f.Send("A2 10 01020304"), "ACK");
    EXPECT_EQ(f.Send("A2 2A 82000000"), "ACK");  // PROT, AUTHLIM 2
    f.Reselect();
    EXPECT_EQ(f.Send("30 10"), "NAK 0") << "PROT: reads from AUTH0 on need the password too";
    f.Reselect();
    EXPECT_EQ(f.Send("30 0E").substr(8, 8), f.Send("3A 0F 0F")) << "READ rolls over just before AUTH0";
    f.Reselect();
    EXPECT_EQ(f.Send("30 0F").substr(8, 8), f.Send("3A 00 00"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        f.Reselect();
        EXPECT_EQ(f.Send("1B 00000000"), "NAK 0");
    }
    f.Reselect();
    EXPECT_EQ(f.Send("1B ABCDEFFF"), "NAK 4") << "AUTHLIM reached: the right password fails too";
}

TEST(Type2Password, ConfigurationLockedForGood) {
    Type2Fixture f(CardKind{"ultralight-ev1-11"});
    EXPECT_EQ(f.Send("A2 11 40050000"), "ACK");  // CFGLCK
    EXPECT_EQ(f.Send("A2 10 000000 04"), "NAK 0");
    f.Reselect();
    EXPECT_EQ(f.Send("A2 12 11223344"), "ACK") << "PWD stays writable";
}

TEST(Type2Counters, Ev1CountersTearingAndVcsl) {
    Type2Fixture f(CardKind{"ultralight-ev1-21"});
    const struct {
        const char* frame;
        const char* answer;
    } steps[] = {
        {"39 00", "000000"},
        {"A5 00 05000000", "ACK"},
        {"A5 02 00010099", "ACK"},  // the fourth byte is ignored
        {"39 00", "050000"},
        {"39 02", "000100"},
        {"A5 00 FAFFFF00", "ACK"},  // up to FFFFFF
        {"39 00", "FFFFFF"},
        {"3E 01", "BD"},
        {"4B 00112233445566778899AABBCCDDEEFF 01020304", "05"},
        {"A5 00 FFFFFF00", "NAK 4"},  // beyond FFFFFF: refused, the counter as it was
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        EXPECT_EQ(f.Send(step.frame), step.answer);
    }
    EXPECT_EQ(f.card.Counter(0), 0xFFFFFFU);
    f.Reselect();
    EXPECT_EQ(f.Send("39 03"), "NAK 0");
}

// NTAG has only the NFC counter (2), which counts the first read after
// power-up when NFC_CNT_EN is set.
TEST(Type2Counters, NtagNfcCounter) {
    Type2Fixture f(CardKind{"ntag215"});
    EXPECT_EQ(f.Send("39 00"), "NAK 0");
    f.Reselect();
    EXPECT_EQ(f.Send("39 02"), "000000");
    EXPECT_EQ(f.Send("A5 02 01000000"), "-") << "no INCR_CNT on NTAG";
    f.Reselect();
    EXPECT_EQ(f.Send("A2 84 10000000"), "ACK");  // NFC_CNT_EN
    for (int powerUp = 1; powerUp <= 2; ++powerUp) {
        f.card.FieldReset();
        f.Reselect();
        f.Send("30 04");
        f.Send("3A 04 04");
        EXPECT_EQ(f.card.Counter(2), static_cast<uint32_t>(powerUp)) << "one count per power-up";
    }
    EXPECT_EQ(f.Send("A2 84 18000000"), "ACK");  // and NFC_CNT_PWD_PROT
    EXPECT_EQ(f.Send("39 02"), "NAK 0");
    f.Reselect();
    EXPECT_EQ(f.Send("1B FFFFFFFF"), "0000");
    EXPECT_EQ(f.Send("39 02"), "020000");
}

// The test key's public point, made here from the private key.
std::vector<uint8_t> PublicKey() {
    BIGNUM* priv = BN_bin2bn(kSignatureTestKey.data(), kSignatureTestKey.size(), nullptr);
    EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_secp128r1);
    EC_POINT* point = EC_POINT_new(group);
    std::vector<uint8_t> pub(33);
    EC_POINT_mul(group, point, priv, nullptr, nullptr, nullptr);
    EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, pub.data(), pub.size(), nullptr);
    EC_POINT_free(point);
    EC_GROUP_free(group);
    BN_free(priv);
    return pub;
}

bool Verifies(const std::vector<uint8_t>& uid, const std::string& signatureHex) {
    const auto raw = Hex(signatureHex);
    if (raw.size() != 32) {
        return false;
    }
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(raw.data(), 16, nullptr), BN_bin2bn(raw.data() + 16, 16, nullptr));
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);

    const auto pub = PublicKey();
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, SN_secp128r1, 0);
    OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* fromData = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(fromData);
    EVP_PKEY_fromdata(fromData, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX* verify = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    EVP_PKEY_verify_init(verify);
    const bool ok = EVP_PKEY_verify(verify, der, static_cast<size_t>(derLength), uid.data(), uid.size()) == 1;
    EVP_PKEY_CTX_free(verify);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(fromData);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    OPENSSL_free(der);
    return ok;
}

TEST(Type2Signature, ReadSigIsTheTestKeysSignatureOfTheUid) {
    for (CardKind kind : {CardKind{"ntag213"}, CardKind{"ntag216"}, CardKind{"ultralight-ev1-11"}}) {
        SCOPED_TRACE(std::string(CardKindName(kind)));
        Type2Fixture f(kind);
        const std::string signature = f.Send("3C 00");
        EXPECT_TRUE(Verifies(f.card.Identity().uid, signature));
        auto otherUid = f.card.Identity().uid;
        otherUid[6] ^= 0x01;
        EXPECT_FALSE(Verifies(otherUid, signature)) << "the signature is of this UID";
    }
    Type2Fixture ultralightC(CardKind{"ultralight-c"});
    EXPECT_EQ(ultralightC.Send("3C 00"), "-");
}

// Known answers: the datasheet's (RndB 51E7..., RndA A8AF...) and nfcpy's
// (RndA 00 01 .. 07), with the default key.
TEST(UltralightCAuthentication, KnownAnswers) {
    const struct {
        const char* rndB;
        const char* first;
        const char* reader;
        const char* last;
    } vectors[] = {
        {"51E764602678DF2B", "AF577293FD2F34CA51", "AF0A638559FC7737F9F15D7862EBBE967A", "003B884FA07C137CE1"},
        {"efbd44f361f258fb", "AFF7DFC7FA617C7F1D", "AFab7efbe63f40394010d04f018f8f48c3", "000355F3C176DCD1B1"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.rndB);
        Type2Fixture f(CardKind{"ultralight-c"});
        const auto rndB = Hex(v.rndB);
        f.card.SetChallengeSource([rndB] {
            card::DesBlock block{};
            std::copy(rndB.begin(), rndB.end(), block.begin());
            return block;
        });
        EXPECT_EQ(f.Send("1A 00"), v.first);
        EXPECT_EQ(f.Send(v.reader), v.last);
        EXPECT_EQ(f.card.State(), CardState::Active);
    }
}

TEST(UltralightCAuthentication, Auth0ProtectsAndAWrongAnswerResets) {
    Type2Fixture f(CardKind{"ultralight-c"});
    f.card.SetChallengeSource([] { return card::DesBlock{0x51, 0xE7, 0x64, 0x60, 0x26, 0x78, 0xDF, 0x2B}; });
    EXPECT_EQ(f.Send("30 2C"), "NAK 0") << "the key pages never read";
    f.Reselect();
    EXPECT_EQ(f.Send("A2 2A 10000000"), "ACK");  // AUTH0 10h, AUTH1 0: reads and writes protected
    f.Reselect();
    EXPECT_EQ(f.Send("30 10"), "NAK 0");
    f.Reselect();
    EXPECT_EQ(f.Send("1A 00"), "AF577293FD2F34CA51");
    EXPECT_EQ(f.Send("AF 0A638559FC7737F9 F15D7862EBBE967B"), "NAK 0") << "RndB' does not match";
    EXPECT_EQ(f.card.State(), CardState::Idle);
    f.Reselect();
    f.Send("1A 00");
    EXPECT_EQ(f.Send("AF 0A638559FC7737F9 F15D7862EBBE967A"), "003B884FA07C137CE1");
    EXPECT_EQ(f.Send("30 10").size(), 32U);
    EXPECT_EQ(f.Send("A2 10 01020304"), "ACK");
    f.Send("50 00");  // HLTA drops the authentication
    f.card.WakeUp();
    f.Reselect();
    EXPECT_EQ(f.Send("30 10"), "NAK 0");
}

// The first write sets the 16-bit counter; later ones add byte 0's low nibble.
TEST(UltralightCCounter, FirstWriteSetsThenNibblesAdd) {
    Type2Fixture f(CardKind{"ultralight-c"});
    const struct {
        const char* frame;
        const char* answer;
    } steps[] = {
        {"A2 29 FEFF0000", "ACK"}, {"A2 29 F1000000", "ACK"}, {"30 29", "FFFF0000"}, {"A2 29 01000000", "NAK 0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.frame);
        EXPECT_EQ(f.Send(step.frame).substr(0, std::string(step.answer).size()), step.answer);
    }
}

// A card taken out of the field after its Nth frame answers nothing more.
TEST(CardLeavingTheField, AnswersNothingAfterItsLastFrame) {
    Type2Fixture f(CardKind{"ntag213"});
    f.card.LeaveAfterFrames(2);
    EXPECT_EQ(f.Send("A2 04 01020304"), "ACK");
    EXPECT_TRUE(f.card.InField());
    EXPECT_EQ(f.Send("A2 05 01020304"), "ACK");
    EXPECT_FALSE(f.card.InField());
    EXPECT_EQ(f.Send("30 04"), "-");
    EXPECT_FALSE(f.card.WakeUp().has_value());
}

}  // namespace
}  // namespace sim::test
