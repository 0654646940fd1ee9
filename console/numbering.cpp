#include "numbering.h"

namespace console {

namespace {
// 32-bit arithmetic that wraps instead of overflowing, whatever the record holds.
int32_t BlockOf(int32_t sector, int32_t index) {
    return static_cast<int32_t>(static_cast<uint32_t>(sector) * 4u + static_cast<uint32_t>(index));
}
}  // namespace

int32_t ReadNumber(bool ultralight, int32_t sector, int32_t index) {
    return ultralight ? index : BlockOf(sector, index);
}

int32_t WriteNumber(bool ultralight, int32_t sector, int32_t index) {
    return ultralight ? static_cast<int32_t>(static_cast<uint32_t>(index) + 4u) : BlockOf(sector, index);
}

int32_t ValueBlockNumber(int32_t sector, int32_t index) { return BlockOf(sector, index); }

}  // namespace console
