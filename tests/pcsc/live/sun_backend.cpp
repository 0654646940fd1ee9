// SPDX-License-Identifier: Apache-2.0
#include "tests/pcsc/live/sun_backend.h"

#include <openssl/evp.h>

#include <memory>

namespace sun_backend {

namespace {

using Bytes = std::vector<uint8_t>;

bool FromHex(const std::string& text, Bytes& out) {
    out.clear();
    if (text.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;  // the tag writes upper-case hex only
        }
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

// AES-128 in ECB of one block: the PICCData is a single block under a zero IV.
Bytes DecryptBlock(const Key& key, const Bytes& block) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Bytes out(32);
    int n = 0;
    int last = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &n, block.data(), static_cast<int>(block.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + n, &last) != 1) {
        return {};
    }
    out.resize(static_cast<size_t>(n + last));
    return out;
}

Bytes Cmac(const Key& key, const Bytes& message) {
    Bytes mac(16);
    size_t length = 0;
    const uint8_t nothing = 0;
    if (EVP_Q_mac(nullptr, "CMAC", nullptr, "AES-128-CBC", nullptr, key.data(), key.size(),
                  message.empty() ? &nothing : message.data(), message.size(), mac.data(), mac.size(),
                  &length) == nullptr) {
        return {};
    }
    return mac;
}

Verdict Reject(std::string why) {
    Verdict v;
    v.why = std::move(why);
    return v;
}

}  // namespace

Verdict Verify(const std::string& url, const Key& metaReadKey, const Key& fileReadKey) {
    const size_t e = url.find("e=");
    if (e == std::string::npos || url.compare(e + 2 + 32, 3, "&c=") != 0 || url.size() < e + 2 + 32 + 3 + 16) {
        return Reject("no e= and c= parameters");
    }
    Bytes piccEnc;
    Bytes mac;
    if (!FromHex(url.substr(e + 2, 32), piccEnc) || !FromHex(url.substr(e + 2 + 32 + 3, 16), mac)) {
        return Reject("not upper-case hex");
    }
    // Step 1: PICCData = D(SDMMetaReadKey, e): tag C7 = UID (7 bytes) and counter mirrored.
    const Bytes picc = DecryptBlock(metaReadKey, piccEnc);
    if (picc.size() != 16 || picc[0] != 0xC7) {
        return Reject("PICCData tag is not C7");
    }
    Verdict v;
    v.uid.assign(picc.begin() + 1, picc.begin() + 8);
    v.counter = static_cast<uint32_t>(picc[8]) | static_cast<uint32_t>(picc[9]) << 8 |
                static_cast<uint32_t>(picc[10]) << 16;
    // Step 2: SV2 = 3C C3 00 01 00 80 || UID || SDMReadCtr (LSB first); KSesSDMFileReadMAC = CMAC(K, SV2).
    Bytes sv2{0x3C, 0xC3, 0x00, 0x01, 0x00, 0x80};
    sv2.insert(sv2.end(), picc.begin() + 1, picc.begin() + 11);
    const Bytes sessionMac = Cmac(fileReadKey, sv2);
    if (sessionMac.size() != 16) {
        return Reject("CMAC failed");
    }
    Key sessionKey{};
    std::copy(sessionMac.begin(), sessionMac.end(), sessionKey.begin());
    // Step 3: SDMMAC = the odd-numbered bytes of CMAC(KSesSDMFileReadMAC, empty input).
    const Bytes full = Cmac(sessionKey, {});
    Bytes truncated;
    for (size_t i = 1; i < full.size(); i += 2) {
        truncated.push_back(full[i]);
    }
    if (truncated != mac) {
        v.why = "SDMMAC does not match";
        return v;
    }
    v.authentic = true;
    return v;
}

}  // namespace sun_backend
