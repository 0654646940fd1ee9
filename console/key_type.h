// The key type byte a sector login sends.
#pragma once

#include <cstdint>

namespace console {

inline constexpr uint8_t kKeyTypeA = 0xAA;
inline constexpr uint8_t kKeyTypeB = 0xBB;

// The byte for a position in the form's key-type list: 0xAA for its first
// item, 0xBB for any other position (none selected included). Taken from the
// position, never from the item's text.
inline constexpr uint8_t KeyTypeByte(int32_t listIndex) { return listIndex == 0 ? kKeyTypeA : kKeyTypeB; }

}  // namespace console
