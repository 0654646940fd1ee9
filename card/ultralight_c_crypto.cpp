// SPDX-License-Identifier: Apache-2.0
#include "card/ultralight_c_crypto.h"

#include <algorithm>

#include "card/block_cipher.h"

namespace card {

namespace {

// Whole blocks only; anything else gives nothing.
std::vector<uint8_t> Run(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data, bool encrypt) {
    if (data.size() % iv.size() != 0) {
        return {};
    }
    const Cipher cipher(CipherKind::TwoKey3Des, key);
    std::vector<uint8_t> chain(iv.begin(), iv.end());
    return encrypt ? cipher.EncryptCbc(data, chain) : cipher.DecryptCbc(data, chain);
}

}  // namespace

UltralightCKey UltralightCKeyFromPages(std::span<const uint8_t, 16> pages) {
    UltralightCKey key{};
    std::reverse_copy(pages.begin(), pages.begin() + 8, key.begin());
    std::reverse_copy(pages.begin() + 8, pages.end(), key.begin() + 8);
    return key;
}

std::vector<uint8_t> TripleDesEncrypt(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data) {
    return Run(key, iv, data, true);
}

std::vector<uint8_t> TripleDesDecrypt(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data) {
    return Run(key, iv, data, false);
}

DesBlock RotateLeft(const DesBlock& block) {
    DesBlock out{};
    std::rotate_copy(block.begin(), block.begin() + 1, block.end(), out.begin());
    return out;
}

}  // namespace card
