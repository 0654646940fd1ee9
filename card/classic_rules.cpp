// SPDX-License-Identifier: Apache-2.0
#include "card/classic_rules.h"

#include <algorithm>
#include <cstdint>

#include "card/value_block.h"

namespace card {

bool TrailerAccessBitsConsistent(std::span<const uint8_t, 16> trailer) {
    return DecodeAccessBits(trailer.subspan<kTrailerAccessBits, 3>()).has_value();
}

KeyAChange ComposeKeyAChange(std::span<const uint8_t, 16> trailerAsRead, const ClassicLogin& login,
                             std::span<const uint8_t, 6> newKeyA, TrailerBytes& out) {
    const auto conditions = DecodeAccessBits(trailerAsRead.subspan<kTrailerAccessBits, 3>());
    if (!conditions) {
        return KeyAChange::KeyBUnknown;  // unreadable access bits read as zeros
    }
    const AccessCondition trailerCondition = (*conditions)[3];
    if (!Accepts(TrailerRightsFor(trailerCondition).writeKeyA, login.key)) {
        return KeyAChange::WriteDenied;
    }
    std::copy(trailerAsRead.begin(), trailerAsRead.end(), out.begin());
    if (login.key == KeyType::B) {
        std::copy(login.keyBytes.begin(), login.keyBytes.end(), out.begin() + kTrailerKeyB);
    } else if (!KeyBReadable(trailerCondition)) {
        return KeyAChange::KeyBUnknown;
    }
    // The access bits are copied as read, and read consistent.
    std::copy(newKeyA.begin(), newKeyA.end(), out.begin() + kTrailerKeyA);
    return KeyAChange::Composed;
}

std::optional<int32_t> ValueAmount(const uint8_t* data) {
    const int32_t amount = ReadInt32Le(data);
    if (amount < 0) {
        return std::nullopt;
    }
    return amount;
}

std::optional<int32_t> ApplyValueChange(int32_t value, int32_t amount, ValueChange change) {
    const int64_t wide = change == ValueChange::Increment ? int64_t{value} + amount : int64_t{value} - amount;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(wide);
}

}  // namespace card
