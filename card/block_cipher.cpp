// SPDX-License-Identifier: Apache-2.0
#include "card/block_cipher.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <memory>
#include <string>
#include <stdexcept>

namespace card {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ExpandKey(CipherKind kind, std::span<const uint8_t> key) {
    const size_t expected = kind == CipherKind::Des ? 8 : kind == CipherKind::ThreeKey3Des ? 24 : 16;
    if (key.size() != expected) {
        throw std::invalid_argument("wrong key length for the cipher");
    }
    Bytes out(key.begin(), key.end());
    if (kind == CipherKind::Des) {
        out.insert(out.end(), key.begin(), key.end());
        out.insert(out.end(), key.begin(), key.end());
    } else if (kind == CipherKind::TwoKey3Des) {
        out.insert(out.end(), key.begin(), key.begin() + 8);
    }
    return out;
}

const char* CbcName(CipherKind kind) { return kind == CipherKind::Aes ? "AES-128-CBC" : "DES-EDE3-CBC"; }

}  // namespace

Cipher::Cipher(CipherKind kind, std::span<const uint8_t> key) : kind_(kind), key_(ExpandKey(kind, key)) {}

Bytes Cipher::Run(std::span<const uint8_t> data, const Bytes& iv, bool encrypt, bool cbc) const {
    const EVP_CIPHER* type = kind_ == CipherKind::Aes ? (cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb())
                                                      : (cbc ? EVP_des_ede3_cbc() : EVP_des_ede3_ecb());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Bytes out(data.size() + BlockSize());
    int written = 0;
    int last = 0;
    if (!ctx || EVP_CipherInit_ex(ctx.get(), type, nullptr, key_.data(), cbc ? iv.data() : nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        throw std::runtime_error("libcrypto cipher failed");
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

Bytes Cipher::EncryptCbc(std::span<const uint8_t> data, Bytes& iv) const {
    Bytes out = Run(data, iv, true, true);
    if (!out.empty()) {
        iv.assign(out.end() - static_cast<std::ptrdiff_t>(BlockSize()), out.end());
    }
    return out;
}

Bytes Cipher::DecryptCbc(std::span<const uint8_t> data, Bytes& iv) const {
    Bytes out = Run(data, iv, false, true);
    if (!data.empty()) {
        iv.assign(data.end() - static_cast<std::ptrdiff_t>(BlockSize()), data.end());
    }
    return out;
}

Bytes Cipher::EncryptEcb(std::span<const uint8_t> data) const { return Run(data, {}, true, false); }
Bytes Cipher::DecryptEcb(std::span<const uint8_t> data) const { return Run(data, {}, false, false); }

// CMAC with a starting value v over M equals the standard CMAC over
// D(v) || M: the first block's encryption brings the chain to v. M is
// never empty here (a command has its code, an answer its status), so M's
// last block keeps its padding and subkey.
Bytes Cipher::Cmac(std::span<const uint8_t> data, Bytes& iv) const {
    Bytes message = DecryptEcb(iv);
    message.insert(message.end(), data.begin(), data.end());
    const std::string cipherName = CbcName(kind_);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(cipherName.c_str()), 0),
        OSSL_PARAM_construct_end()};
    Bytes mac(BlockSize());
    size_t length = 0;
    if (EVP_Q_mac(nullptr, "CMAC", nullptr, cipherName.c_str(), params, key_.data(), key_.size(), message.data(),
                  message.size(), mac.data(), mac.size(), &length) == nullptr ||
        length != mac.size()) {
        throw std::runtime_error("libcrypto CMAC failed");
    }
    iv = mac;
    return mac;
}

}  // namespace card
