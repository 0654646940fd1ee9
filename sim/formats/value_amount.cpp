#include "value_amount.h"

#include "reader_status.h"
#include "value_block.h"

namespace sim {

ReaderStatus ValueAmount(const uint8_t data[BRISKOLT_BLOCK_SIZE], uint32_t& amount) {
    const int32_t signedAmount = ReadInt32Le(data);
    if (signedAmount < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    amount = static_cast<uint32_t>(signedAmount);
    return BRISKOLT_OK;
}

ReaderStatus ValueAfterStep(int32_t current, uint32_t amount, bool increment, int32_t& result) {
    const int64_t next = increment ? int64_t{current} + amount : int64_t{current} - amount;
    if (next < INT32_MIN || next > INT32_MAX) {
        return BRISKOLT_VALUE_OVERFLOW;
    }
    result = static_cast<int32_t>(next);
    return BRISKOLT_OK;
}

}  // namespace sim
