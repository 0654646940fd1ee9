// SPDX-License-Identifier: Apache-2.0
#include "sim/model/ntag424/crypto.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "card/block_cipher.h"

namespace sim::ntag424 {

namespace {

card::Cipher Aes(std::span<const uint8_t> key) { return card::Cipher(card::CipherKind::Aes, key); }

void AppendCounter(Bytes& out, uint16_t counter) {
    out.push_back(static_cast<uint8_t>(counter));
    out.push_back(static_cast<uint8_t>(counter >> 8));
}

Bytes Iv(std::span<const uint8_t> encKey, uint8_t label0, uint8_t label1, std::span<const uint8_t> ti,
         uint16_t cmdCtr) {
    Bytes block{label0, label1};
    block.insert(block.end(), ti.begin(), ti.end());
    AppendCounter(block, cmdCtr);
    block.resize(kBlock, 0x00);
    return EncryptEcb(encKey, block);
}

}  // namespace

Bytes EncryptEcb(std::span<const uint8_t> key, std::span<const uint8_t> data) { return Aes(key).EncryptEcb(data); }
Bytes DecryptEcb(std::span<const uint8_t> key, std::span<const uint8_t> data) { return Aes(key).DecryptEcb(data); }

Bytes EncryptCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data) {
    Bytes chain(iv.begin(), iv.end());
    return Aes(key).EncryptCbc(data, chain);
}

Bytes DecryptCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data) {
    Bytes chain(iv.begin(), iv.end());
    return Aes(key).DecryptCbc(data, chain);
}

// The DESFire cipher's CMAC chains from an IV and needs a non-empty
// message; SDM's MAC over an empty input is the plain one, so libcrypto's.
Bytes Cmac(std::span<const uint8_t> key, std::span<const uint8_t> data) {
    if (key.size() != kBlock) {
        throw std::invalid_argument("AES-128 key expected");
    }
    Bytes mac(kBlock);
    size_t length = 0;
    const uint8_t none = 0;
    if (EVP_Q_mac(nullptr, "CMAC", nullptr, "AES-128-CBC", nullptr, key.data(), key.size(),
                  data.empty() ? &none : data.data(), data.size(), mac.data(), mac.size(), &length) == nullptr ||
        length != kBlock) {
        throw std::runtime_error("libcrypto CMAC failed");
    }
    return mac;
}

Bytes TruncateMac(std::span<const uint8_t> cmac) {
    Bytes out;
    for (size_t i = 1; i < cmac.size(); i += 2) {
        out.push_back(cmac[i]);
    }
    return out;
}

Bytes MacT(std::span<const uint8_t> key, std::span<const uint8_t> data) { return TruncateMac(Cmac(key, data)); }

Bytes Pad(std::span<const uint8_t> data) {
    Bytes out(data.begin(), data.end());
    out.push_back(0x80);
    while (out.size() % kBlock != 0) {
        out.push_back(0x00);
    }
    return out;
}

std::optional<Bytes> Unpad(std::span<const uint8_t> data) {
    if (data.empty() || data.size() % kBlock != 0) {
        return std::nullopt;
    }
    size_t end = data.size();
    while (end > data.size() - kBlock && data[end - 1] == 0x00) {
        --end;
    }
    if (end == data.size() - kBlock || data[end - 1] != 0x80) {
        return std::nullopt;
    }
    return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(end - 1));
}

Bytes RotateLeft(std::span<const uint8_t> data) {
    Bytes out(data.begin(), data.end());
    if (!out.empty()) {
        out.push_back(out.front());
        out.erase(out.begin());
    }
    return out;
}

Bytes SessionVector(uint8_t label0, uint8_t label1, std::span<const uint8_t> rndA, std::span<const uint8_t> rndB) {
    if (rndA.size() != kBlock || rndB.size() != kBlock) {
        throw std::invalid_argument("16-byte random numbers expected");
    }
    Bytes sv{label0, label1, 0x00, 0x01, 0x00, 0x80};
    sv.insert(sv.end(), rndA.begin(), rndA.begin() + 2);
    for (size_t i = 0; i < 6; ++i) {
        sv.push_back(static_cast<uint8_t>(rndA[2 + i] ^ rndB[i]));
    }
    sv.insert(sv.end(), rndB.begin() + 6, rndB.end());
    sv.insert(sv.end(), rndA.begin() + 8, rndA.end());
    return sv;
}

SessionKeys DeriveSessionKeys(std::span<const uint8_t> key, std::span<const uint8_t> rndA,
                              std::span<const uint8_t> rndB) {
    return {Cmac(key, SessionVector(0xA5, 0x5A, rndA, rndB)), Cmac(key, SessionVector(0x5A, 0xA5, rndA, rndB))};
}

Bytes CommandIv(std::span<const uint8_t> encKey, std::span<const uint8_t> ti, uint16_t cmdCtr) {
    return Iv(encKey, 0xA5, 0x5A, ti, cmdCtr);
}

Bytes ResponseIv(std::span<const uint8_t> encKey, std::span<const uint8_t> ti, uint16_t cmdCtr) {
    return Iv(encKey, 0x5A, 0xA5, ti, cmdCtr);
}

Bytes CommandMac(std::span<const uint8_t> macKey, uint8_t cmd, uint16_t cmdCtr, std::span<const uint8_t> ti,
                 std::span<const uint8_t> header, std::span<const uint8_t> data) {
    Bytes input{cmd};
    AppendCounter(input, cmdCtr);
    input.insert(input.end(), ti.begin(), ti.end());
    input.insert(input.end(), header.begin(), header.end());
    input.insert(input.end(), data.begin(), data.end());
    return MacT(macKey, input);
}

Bytes ResponseMac(std::span<const uint8_t> macKey, uint8_t rc, uint16_t cmdCtr, std::span<const uint8_t> ti,
                  std::span<const uint8_t> data) {
    Bytes input{rc};
    AppendCounter(input, cmdCtr);
    input.insert(input.end(), ti.begin(), ti.end());
    input.insert(input.end(), data.begin(), data.end());
    return MacT(macKey, input);
}

SdmKeys DeriveSdmKeys(std::span<const uint8_t> fileReadKey, std::span<const uint8_t> uid,
                      std::span<const uint8_t> readCtr, bool uidInMac, bool ctrInMac) {
    Bytes sv1{0xC3, 0x3C, 0x00, 0x01, 0x00, 0x80};
    sv1.insert(sv1.end(), uid.begin(), uid.end());
    sv1.insert(sv1.end(), readCtr.begin(), readCtr.end());
    sv1.resize((sv1.size() + kBlock - 1) / kBlock * kBlock, 0x00);
    Bytes sv2{0x3C, 0xC3, 0x00, 0x01, 0x00, 0x80};
    if (uidInMac) {
        sv2.insert(sv2.end(), uid.begin(), uid.end());
    }
    if (ctrInMac) {
        sv2.insert(sv2.end(), readCtr.begin(), readCtr.end());
    }
    sv2.resize((sv2.size() + kBlock - 1) / kBlock * kBlock, 0x00);
    return {Cmac(fileReadKey, sv1), Cmac(fileReadKey, sv2)};
}

Bytes EncryptPiccData(std::span<const uint8_t> key, std::span<const uint8_t> uid, std::span<const uint8_t> readCtr,
                      std::span<const uint8_t> randomPadding) {
    const uint8_t uidBits = uid.empty() ? 0x00 : static_cast<uint8_t>(0x80 | uid.size());
    const uint8_t tag = static_cast<uint8_t>(uidBits | (readCtr.empty() ? 0x00 : 0x40));
    Bytes block{tag};
    block.insert(block.end(), uid.begin(), uid.end());
    block.insert(block.end(), readCtr.begin(), readCtr.end());
    for (size_t i = 0; block.size() < kBlock; ++i) {
        block.push_back(i < randomPadding.size() ? randomPadding[i] : 0x00);
    }
    return EncryptEcb(key, block);
}

std::optional<PiccData> DecryptPiccData(std::span<const uint8_t> key, std::span<const uint8_t> cryptogram) {
    if (cryptogram.size() != kBlock) {
        return std::nullopt;
    }
    const Bytes plain = DecryptEcb(key, cryptogram);
    PiccData out;
    out.tag = plain[0];
    size_t at = 1;
    if ((out.tag & 0x80) != 0) {
        const size_t length = out.tag & 0x0F;
        if (length != 7) {
            return std::nullopt;
        }
        out.uid.assign(plain.begin() + 1, plain.begin() + 1 + static_cast<std::ptrdiff_t>(length));
        at += length;
    }
    if ((out.tag & 0x40) != 0) {
        out.readCtr.assign(plain.begin() + static_cast<std::ptrdiff_t>(at),
                           plain.begin() + static_cast<std::ptrdiff_t>(at + 3));
    }
    return out;
}

Bytes SdmFileDataIv(std::span<const uint8_t> sesEncKey, std::span<const uint8_t> readCtr) {
    Bytes block(readCtr.begin(), readCtr.end());
    block.resize(kBlock, 0x00);
    return EncryptEcb(sesEncKey, block);
}

Bytes EncryptSdmFileData(std::span<const uint8_t> sesEncKey, std::span<const uint8_t> readCtr,
                         std::span<const uint8_t> plain) {
    return EncryptCbc(sesEncKey, SdmFileDataIv(sesEncKey, readCtr), plain);
}

Bytes DecryptSdmFileData(std::span<const uint8_t> sesEncKey, std::span<const uint8_t> readCtr,
                         std::span<const uint8_t> cryptogram) {
    return DecryptCbc(sesEncKey, SdmFileDataIv(sesEncKey, readCtr), cryptogram);
}

std::string AsciiHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

}  // namespace sim::ntag424
