// SPDX-License-Identifier: Apache-2.0
// Checksums of the air interface and of DESFire secure messaging: the
// ISO/IEC 14443-3 type A CRC (frames, and legacy DESFire enciphered data)
// and the DESFire EV1 CRC32 (reflected polynomial EDB88320, initial value
// FFFFFFFF, no final XOR).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace card {

// CRC_A, least significant byte first as it goes over the air.
std::array<uint8_t, 2> CrcA(std::span<const uint8_t> data);
// The DESFire EV1 CRC32, least significant byte first.
std::array<uint8_t, 4> DesfireCrc32(std::span<const uint8_t> data);

}  // namespace card
