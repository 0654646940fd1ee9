// SPDX-License-Identifier: Apache-2.0
#include "sim/model/desfire/keys.h"

namespace sim::desfire {

size_t KeyLength(KeyCrypto crypto) { return crypto == KeyCrypto::ThreeKey3Des ? 24 : 16; }

std::optional<KeyCrypto> ParseKeyCrypto(uint8_t keySettings2) {
    switch (keySettings2 & 0xC0) {
    case 0x00: return KeyCrypto::Des;
    case 0x40: return KeyCrypto::ThreeKey3Des;
    case 0x80: return KeyCrypto::Aes;
    default: return std::nullopt;
    }
}

Key ZeroKey(KeyCrypto crypto) { return Key{Bytes(KeyLength(crypto), 0x00), 0}; }

uint8_t KeyVersion(const Key& key, KeyCrypto crypto) {
    if (crypto == KeyCrypto::Aes) {
        return key.aesVersion;
    }
    uint8_t version = 0;
    for (int n = 0; n < 8; ++n) {
        version = static_cast<uint8_t>(version | ((key.bytes[static_cast<size_t>(n)] & 1) << (7 - n)));
    }
    return version;
}

CipherKind KeyCipherKind(const Key& key, KeyCrypto crypto) {
    switch (crypto) {
    case KeyCrypto::Aes: return CipherKind::Aes;
    case KeyCrypto::ThreeKey3Des: return CipherKind::ThreeKey3Des;
    case KeyCrypto::Des: break;
    }
    for (size_t n = 0; n < 8; ++n) {
        if ((key.bytes[n] & 0xFE) != (key.bytes[n + 8] & 0xFE)) {
            return CipherKind::TwoKey3Des;
        }
    }
    return CipherKind::Des;
}

Cipher KeyCipher(const Key& key, KeyCrypto crypto) {
    const CipherKind kind = KeyCipherKind(key, crypto);
    const std::span<const uint8_t> bytes(key.bytes);
    return Cipher(kind, kind == CipherKind::Des ? bytes.first(8) : bytes);
}

}  // namespace sim::desfire
