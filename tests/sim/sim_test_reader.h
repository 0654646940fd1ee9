// SPDX-License-Identifier: Apache-2.0
// A simulated reader with one card, and short forms of the operations the
// model tests use.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "sim/model/card_factory.h"
#include "sim/model/classic_card.h"
#include "reader/reader_library.h"
#include "reader/reader_status.h"
#include "sim/model/simulator.h"
#include "card/value_block.h"

namespace sim::test {

using Bytes16 = std::array<uint8_t, BRISKOLT_BLOCK_SIZE>;
using Key = std::array<uint8_t, BRISKOLT_KEY_SIZE>;

inline constexpr Key kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr uint8_t kKeyA = BRISKOLT_KEY_TYPE_A;
inline constexpr uint8_t kKeyB = BRISKOLT_KEY_TYPE_B;

// A trailer block: key A, access bits for the four groups, GPB, key B.
inline Bytes16 Trailer(const Key& keyA, const card::GroupConditions& groups, const Key& keyB, uint8_t gpb = 0x69) {
    Bytes16 t{};
    std::copy(keyA.begin(), keyA.end(), t.begin());
    const auto bits = card::EncodeAccessBits(groups);
    std::copy(bits.begin(), bits.end(), t.begin() + 6);
    t[9] = gpb;
    std::copy(keyB.begin(), keyB.end(), t.begin() + 10);
    return t;
}

struct TestReader {
    Simulator sim;

    explicit TestReader(CardKind kind) : sim(MakeCard(kind)) {}

    ReaderStatus Select() {
        uint8_t uid[BRISKOLT_CARD_UID_SIZE]{};
        uint8_t sak = 0;
        uint8_t length = 0;
        return sim.CardSelect(uid, &sak, &length);
    }
    ReaderStatus Login(int sector, uint8_t keyType, const Key& key = kTransportKey) {
        return sim.MifareLogin(static_cast<uint8_t>(sector), keyType, key.data());
    }
    // Select, then log in.
    ReaderStatus Open(int sector, uint8_t keyType, const Key& key = kTransportKey) {
        const ReaderStatus s = Select();
        return s != BRISKOLT_OK ? s : Login(sector, keyType, key);
    }
    ReaderStatus Read(int block, Bytes16& out) {
        uint8_t data[BRISKOLT_CARD_READ_SIZE]{};
        uint8_t length = 0;
        const ReaderStatus s = sim.CardRead(block, data, &length);
        if (s == BRISKOLT_OK) {
            EXPECT_EQ(length, BRISKOLT_BLOCK_SIZE);
            std::copy(data, data + BRISKOLT_BLOCK_SIZE, out.begin());
        }
        return s;
    }
    Bytes16 ReadOk(int block) {
        Bytes16 out{};
        EXPECT_EQ(Read(block, out), BRISKOLT_OK) << "block " << block;
        return out;
    }
    ReaderStatus Write(int block, const Bytes16& data, int count = BRISKOLT_BLOCK_SIZE) {
        return sim.CardWrite(block, data.data(), count);
    }
    ReaderStatus WriteValue(int block, int32_t value) { return sim.MifareWriteValue(block, Operand(value).data()); }
    ReaderStatus Increment(int block, int32_t amount) { return sim.MifareIncrement(block, Operand(amount).data()); }
    ReaderStatus Decrement(int block, int32_t amount) { return sim.MifareDecrement(block, Operand(amount).data()); }
    ReaderStatus ReadValue(int block, int32_t& value) {
        uint8_t out[BRISKOLT_VALUE_SIZE]{};
        const ReaderStatus s = sim.MifareReadValue(block, out);
        value = card::ReadInt32Le(out);
        return s;
    }
    ClassicCard& Classic() { return dynamic_cast<ClassicCard&>(*sim.CardInField()); }
    CardState State() const { return sim.CardInField()->State(); }

    // A value command's 16-byte buffer: the amount, then bytes the card ignores.
    static Bytes16 Operand(int32_t value) {
        Bytes16 data;
        data.fill(0xEE);
        card::WriteInt32Le(value, data.data());
        return data;
    }
};

}  // namespace sim::test
