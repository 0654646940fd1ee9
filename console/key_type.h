// SPDX-License-Identifier: Apache-2.0
// The key type byte a sector login sends.
#pragma once

#include <cstdint>

#include "reader/reader_library.h"

namespace console {

// The byte for a position in the form's key-type list: key A for its first
// item, key B for any other position (none selected included). Taken from the
// position, never from the item's text.
inline constexpr uint8_t KeyTypeByte(int32_t listIndex) {
    return listIndex == 0 ? BRISKOLT_KEY_TYPE_A : BRISKOLT_KEY_TYPE_B;
}

}  // namespace console
