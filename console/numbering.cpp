// SPDX-License-Identifier: Apache-2.0
#include "console/numbering.h"

namespace console {

namespace {
uint32_t Bits(int32_t value) { return static_cast<uint32_t>(value); }
}  // namespace

int32_t ClassicBlock(int32_t sector, int32_t index) {
    return static_cast<int32_t>(Bits(sector) * Bits(kBlocksPerSector) + Bits(index));
}

int32_t ReadNumber(bool ultralight, int32_t sector, int32_t index) {
    return ultralight ? index : ClassicBlock(sector, index);
}

int32_t WriteNumber(bool ultralight, int32_t sector, int32_t index) {
    return ultralight ? static_cast<int32_t>(Bits(index) + Bits(kUltralightFirstWritePage))
                      : ClassicBlock(sector, index);
}

int32_t ValueBlockNumber(int32_t sector, int32_t index) { return ClassicBlock(sector, index); }

}  // namespace console
