// SPDX-License-Identifier: Apache-2.0
// The rules applied before a write to a MIFARE Classic card: the key-A
// change composed from the trailer as read, and the amounts of increment
// and decrement. Trailer conditions as in the MIFARE Classic datasheet's
// sector trailer table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "card/access_conditions.h"
#include "card/classic_rules.h"
#include "tests/support/hex_bytes.h"

namespace card {
namespace {

using testing_support::Bytes;
using testing_support::Hex;

constexpr std::array<uint8_t, 6> kNewKeyA{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
constexpr std::array<uint8_t, 6> kKeyB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

// A trailer as the card shows it: key A always reads as zeros, key B as
// zeros where it is not readable; data groups 000.
TrailerBytes TrailerAsRead(AccessCondition trailerCondition, bool keyBShown) {
    TrailerBytes t{};
    const auto bits = EncodeAccessBits({0, 0, 0, trailerCondition});
    std::copy(bits.begin(), bits.end(), t.begin() + kTrailerAccessBits);
    t[9] = kTransportGeneralPurposeByte;
    if (keyBShown) std::copy(kKeyB.begin(), kKeyB.end(), t.begin() + kTrailerKeyB);
    return t;
}

TEST(ClassicRules, KeyAChangeKeepsWhatItCannotSeeOrRefuses) {
    struct Case {
        const char* name;
        AccessCondition trailerCondition;
        KeyType loginKey;
        KeyAChange expected;
        const char* written;  // the trailer to write, when composed
    };
    const Case cases[] = {
        // 001 (transport): key A writes key A, key B is readable and kept.
        {"transport, key A", 0b001, KeyType::A, KeyAChange::Composed,
         "01 02 03 04 05 06 FF 07 80 69 B0 B1 B2 B3 B4 B5"},
        {"000, key A", 0b000, KeyType::A, KeyAChange::Composed, "01 02 03 04 05 06 FF 0F 00 69 B0 B1 B2 B3 B4 B5"},
        // 011: only key B writes key A; key B reads as zeros, so the login's
        // key bytes are what keeps it.
        {"011, key B", 0b011, KeyType::B, KeyAChange::Composed, "01 02 03 04 05 06 7F 07 88 69 B0 B1 B2 B3 B4 B5"},
        {"011, key A", 0b011, KeyType::A, KeyAChange::WriteDenied, nullptr},
        {"010 never writes key A", 0b010, KeyType::A, KeyAChange::WriteDenied, nullptr},
        {"101 never writes key A", 0b101, KeyType::B, KeyAChange::WriteDenied, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool keyBShown = KeyBReadable(c.trailerCondition);
        const TrailerBytes read = TrailerAsRead(c.trailerCondition, keyBShown);
        const ClassicLogin login{1, c.loginKey, c.loginKey == KeyType::B ? kKeyB : std::array<uint8_t, 6>{}};
        TrailerBytes out{};
        ASSERT_EQ(ComposeKeyAChange(read, login, kNewKeyA, out), c.expected);
        if (c.written != nullptr) {
            EXPECT_EQ(Hex(out), c.written);
            EXPECT_TRUE(TrailerAccessBitsConsistent(out));
        }
    }
}

// Access bits that were not readable read as zeros, which are inconsistent:
// nothing to keep them by.
TEST(ClassicRules, KeyAChangeRefusesAccessBitsItCouldNotRead) {
    const auto zeros = Bytes("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_EQ(zeros.size(), 16u);
    TrailerBytes read{};
    std::copy(zeros.begin(), zeros.end(), read.begin());
    EXPECT_FALSE(TrailerAccessBitsConsistent(read));
    for (KeyType key : {KeyType::A, KeyType::B}) {
        TrailerBytes out{};
        EXPECT_EQ(ComposeKeyAChange(read, ClassicLogin{1, key, kKeyB}, kNewKeyA, out), KeyAChange::KeyBUnknown);
    }
}

TEST(ClassicRules, AmountsAreMagnitudes) {
    struct Case {
        const char* bytes;  // least significant first
        std::optional<int32_t> amount;
    };
    const Case cases[] = {
        {"05 00 00 00", 5},
        {"00 00 00 00", 0},
        {"FF FF FF 7F", INT32_MAX},
        {"FF FF FF FF", std::nullopt},  // -1: a decrement by it would add
        {"00 00 00 80", std::nullopt},  // INT32_MIN
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueAmount(Bytes(c.bytes).data()), c.amount) << c.bytes;
    }
}

TEST(ClassicRules, ResultsStayInTheSigned32BitRange) {
    struct Case {
        int32_t value;
        int32_t amount;
        ValueChange change;
        std::optional<int32_t> result;
    };
    const Case cases[] = {
        {INT32_MAX - 5, 5, ValueChange::Increment, INT32_MAX},
        {INT32_MAX - 5, 6, ValueChange::Increment, std::nullopt},
        {INT32_MIN + 5, 5, ValueChange::Decrement, INT32_MIN},
        {INT32_MIN + 4, 5, ValueChange::Decrement, std::nullopt},
        {-3, 5, ValueChange::Increment, 2},
        {3, 5, ValueChange::Decrement, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyValueChange(c.value, c.amount, c.change), c.result)
            << c.value << (c.change == ValueChange::Increment ? " + " : " - ") << c.amount;
    }
}

}  // namespace
}  // namespace card
