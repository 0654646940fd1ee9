// SPDX-License-Identifier: Apache-2.0
// A DESFire key as the card stores it, and what its application's crypto
// makes of it: DES and two-key 3DES keys are 16 bytes (a DES key is the
// same 8 bytes twice) with the key version in the parity bits of the first
// 8 bytes; three-key 3DES keys are 24 bytes; AES keys 16 bytes and a
// separate version byte.
#pragma once

#include <cstdint>
#include <optional>

#include "card/block_cipher.h"

namespace sim::desfire {

using Bytes = std::vector<uint8_t>;
using card::Cipher;
using card::CipherKind;

// Bits 7-6 of the second key-settings byte.
enum class KeyCrypto : uint8_t { Des = 0x00, ThreeKey3Des = 0x40, Aes = 0x80 };

struct Key {
    Bytes bytes;
    uint8_t aesVersion = 0;
};

size_t KeyLength(KeyCrypto crypto);
std::optional<KeyCrypto> ParseKeyCrypto(uint8_t keySettings2);
// The all-zero key of that crypto (version 0).
Key ZeroKey(KeyCrypto crypto);
uint8_t KeyVersion(const Key& key, KeyCrypto crypto);
// The cipher the key runs as: a 16-byte key of two equal halves (parity
// bits aside) is single DES.
CipherKind KeyCipherKind(const Key& key, KeyCrypto crypto);
Cipher KeyCipher(const Key& key, KeyCrypto crypto);

}  // namespace sim::desfire
