#include "card/classic_rules.h"

#include <algorithm>
#include <cstdint>

#include "card/value_block.h"

namespace card {

ReaderStatus CheckTrailerWrite(std::span<const uint8_t, 16> trailer) {
    return DecodeAccessBits(trailer.subspan<kTrailerAccessBits, 3>()) ? BRISKOLT_OK : BRISKOLT_INVALID_ACCESS_BITS;
}

ReaderStatus ComposeKeyAChange(std::span<const uint8_t, 16> trailerAsRead, const ClassicLogin& login,
                               std::span<const uint8_t, 6> newKeyA, TrailerBytes& out) {
    const auto conditions = DecodeAccessBits(trailerAsRead.subspan<kTrailerAccessBits, 3>());
    if (!conditions) {
        return BRISKOLT_KEY_B_UNKNOWN;  // unreadable access bits read as zeros
    }
    const AccessCondition trailerCondition = (*conditions)[3];
    if (!Accepts(TrailerRightsFor(trailerCondition).writeKeyA, login.key)) {
        return BRISKOLT_ACCESS_DENIED;
    }
    std::copy(trailerAsRead.begin(), trailerAsRead.end(), out.begin());
    if (login.key == KeyType::B) {
        std::copy(login.keyBytes.begin(), login.keyBytes.end(), out.begin() + kTrailerKeyB);
    } else if (!KeyBReadable(trailerCondition)) {
        return BRISKOLT_KEY_B_UNKNOWN;
    }
    std::copy(newKeyA.begin(), newKeyA.end(), out.begin() + kTrailerKeyA);
    return CheckTrailerWrite(out);
}

ReaderStatus CheckValueAmount(const uint8_t* data, int32_t& amount) {
    amount = ReadInt32Le(data);
    return amount < 0 ? BRISKOLT_BAD_ARGUMENT : BRISKOLT_OK;
}

ReaderStatus ApplyValueChange(int32_t value, int32_t amount, ValueChange change, int32_t& result) {
    const int64_t wide = change == ValueChange::Increment ? int64_t{value} + amount : int64_t{value} - amount;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        return BRISKOLT_VALUE_OVERFLOW;
    }
    result = static_cast<int32_t>(wide);
    return BRISKOLT_OK;
}

}  // namespace card
