// SPDX-License-Identifier: Apache-2.0
// The Ultralight C's mutual authentication (1A 00 / AF): two-key triple
// DES in CBC mode, with libcrypto's cipher. The card and any reader that
// authenticates share these steps.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace card {

using DesBlock = std::array<uint8_t, 8>;
using UltralightCKey = std::array<uint8_t, 16>;

// The host's key from the four key pages as stored (each 8-byte half is
// stored in reverse).
UltralightCKey UltralightCKeyFromPages(std::span<const uint8_t, 16> pages);

// Two-key 3DES CBC over whole 8-byte blocks, from iv.
std::vector<uint8_t> TripleDesEncrypt(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data);
std::vector<uint8_t> TripleDesDecrypt(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data);

// RndB' and RndA': the random number rotated left by one byte.
DesBlock RotateLeft(const DesBlock& block);

}  // namespace card
