// SPDX-License-Identifier: Apache-2.0
// The block ciphers cards use, over OpenSSL's libcrypto: DES, two- and
// three-key 3DES and AES-128 in CBC and ECB, and the CMAC of DESFire secure
// messaging. The one wrapper of libcrypto's ciphers (the Ultralight C's
// authentication and DESFire's secure messaging both run on it). Every DES
// variant runs as three-key DES-EDE3 (a single DES key k as k k k, two-key
// k1 k2 as k1 k2 k1), so that none needs OpenSSL's legacy provider.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace card {

enum class CipherKind : uint8_t { Des, TwoKey3Des, ThreeKey3Des, Aes };

class Cipher {
public:
    using Bytes = std::vector<uint8_t>;

    // key: 8 bytes (DES), 16 (two-key 3DES or AES), 24 (three-key 3DES).
    Cipher(CipherKind kind, std::span<const uint8_t> key);

    CipherKind Kind() const { return kind_; }
    size_t BlockSize() const { return kind_ == CipherKind::Aes ? 16 : 8; }

    // Whole blocks only. The IV is replaced by the last ciphertext block.
    Bytes EncryptCbc(std::span<const uint8_t> data, Bytes& iv) const;
    Bytes DecryptCbc(std::span<const uint8_t> data, Bytes& iv) const;
    Bytes EncryptEcb(std::span<const uint8_t> data) const;
    Bytes DecryptEcb(std::span<const uint8_t> data) const;

    // The CMAC of non-empty data with the chaining value started from iv
    // instead of zero, as DESFire EV1 runs it; the whole last block (which
    // becomes the new IV).
    Bytes Cmac(std::span<const uint8_t> data, Bytes& iv) const;

private:
    Bytes Run(std::span<const uint8_t> data, const Bytes& iv, bool encrypt, bool cbc) const;

    CipherKind kind_;
    Bytes key_;  // as OpenSSL takes it: 24 bytes for DES-EDE3, 16 for AES-128
};

}  // namespace card
