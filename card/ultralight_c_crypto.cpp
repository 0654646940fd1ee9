// SPDX-License-Identifier: Apache-2.0
#include "card/ultralight_c_crypto.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace card {

namespace {

std::vector<uint8_t> Run(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data, int encrypt) {
    std::vector<uint8_t> out(data.size());
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                           &EVP_CIPHER_CTX_free);
    int length = 0;
    int final = 0;
    const bool ok = ctx && data.size() % 8 == 0 &&
                    EVP_CipherInit_ex(ctx.get(), EVP_des_ede_cbc(), nullptr, key.data(), iv.data(), encrypt) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), out.data(), &length, data.data(), static_cast<int>(data.size())) ==
                        1 &&
                    EVP_CipherFinal_ex(ctx.get(), out.data() + length, &final) == 1;
    if (!ok) {
        out.clear();
    }
    return out;
}

}  // namespace

UltralightCKey UltralightCKeyFromPages(std::span<const uint8_t, 16> pages) {
    UltralightCKey key{};
    std::reverse_copy(pages.begin(), pages.begin() + 8, key.begin());
    std::reverse_copy(pages.begin() + 8, pages.end(), key.begin() + 8);
    return key;
}

std::vector<uint8_t> TripleDesEncrypt(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data) {
    return Run(key, iv, data, 1);
}

std::vector<uint8_t> TripleDesDecrypt(const UltralightCKey& key, const DesBlock& iv, std::span<const uint8_t> data) {
    return Run(key, iv, data, 0);
}

DesBlock RotateLeft(const DesBlock& block) {
    DesBlock out{};
    std::rotate_copy(block.begin(), block.begin() + 1, block.end(), out.begin());
    return out;
}

}  // namespace card
