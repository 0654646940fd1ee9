// SPDX-License-Identifier: Apache-2.0
#include "sim/model/desfire/session.h"

#include <algorithm>
#include <iterator>

#include "card/crc.h"
#include "card/desfire_codes.h"

namespace sim::desfire {

namespace {

Bytes RotateLeft(std::span<const uint8_t> data) {
    Bytes out(data.begin() + 1, data.end());
    out.push_back(data[0]);
    return out;
}

void Append(Bytes& out, std::span<const uint8_t> more) { out.insert(out.end(), more.begin(), more.end()); }

void PadWithZeros(Bytes& data, size_t block) {
    while (data.size() % block != 0 || data.empty()) {
        data.push_back(0x00);
    }
}

}  // namespace

void Session::End() {
    scheme_ = Scheme::None;
    cipher_.reset();
    iv_.clear();
    pending_.reset();
}

size_t Session::RandomLength(uint8_t command, const Key& key, KeyCrypto crypto) const {
    if (command == card::desfire::cmd::kAuthenticateLegacy) {
        return 8;
    }
    const CipherKind kind = KeyCipherKind(key, crypto);
    return kind == CipherKind::Aes || kind == CipherKind::ThreeKey3Des ? 16 : 8;
}

Bytes Session::Begin(uint8_t command, int keyNo, const Key& key, KeyCrypto crypto, std::span<const uint8_t> rndB) {
    End();
    Cipher cipher = KeyCipher(key, crypto);
    Bytes iv(cipher.BlockSize(), 0x00);
    Bytes answer = cipher.EncryptCbc(rndB, iv);
    pending_.emplace(Auth{command, keyNo, cipher, Bytes(rndB.begin(), rndB.end()), iv});
    return answer;
}

std::optional<Bytes> Session::Finish(std::span<const uint8_t> token) {
    if (!pending_) {
        return std::nullopt;
    }
    Auth auth = std::move(*pending_);
    pending_.reset();
    const size_t n = auth.rndB.size();
    if (token.size() != 2 * n) {
        return std::nullopt;
    }
    const bool legacy = auth.command == card::desfire::cmd::kAuthenticateLegacy;
    Bytes plain;
    if (legacy) {
        // The host deciphered in CBC send mode: p(i) = E(c(i)) xor c(i-1).
        plain = auth.cipher.EncryptEcb(token);
        for (size_t i = 8; i < plain.size(); ++i) {
            plain[i] ^= token[i - 8];
        }
    } else {
        plain = auth.cipher.DecryptCbc(token, auth.iv);
    }
    const std::span<const uint8_t> rndA(plain.data(), n);
    const Bytes rotatedB = RotateLeft(auth.rndB);
    if (!std::equal(rotatedB.begin(), rotatedB.end(), plain.begin() + static_cast<std::ptrdiff_t>(n))) {
        return std::nullopt;
    }
    Bytes zero(auth.cipher.BlockSize(), 0x00);
    Bytes answer = auth.cipher.EncryptCbc(RotateLeft(rndA), legacy ? zero : auth.iv);
    const CipherKind kind = auth.cipher.Kind();
    cipher_.emplace(kind, SessionKey(kind, rndA, auth.rndB));
    scheme_ = legacy ? Scheme::Legacy : Scheme::Ev1;
    keyNo_ = auth.keyNo;
    iv_.assign(cipher_->BlockSize(), 0x00);
    return answer;
}

Bytes Session::SessionKey(CipherKind kind, std::span<const uint8_t> a, std::span<const uint8_t> b) {
    Bytes key;
    auto take = [&](std::span<const uint8_t> from, size_t at) { Append(key, from.subspan(at, 4)); };
    take(a, 0);
    take(b, 0);
    switch (kind) {
    case CipherKind::Des: break;
    case CipherKind::TwoKey3Des: take(a, 4); take(b, 4); break;
    case CipherKind::ThreeKey3Des: take(a, 6); take(b, 6); take(a, 12); take(b, 12); break;
    case CipherKind::Aes: take(a, 12); take(b, 12); break;
    }
    return key;
}

void Session::CommandPlain(std::span<const uint8_t> command) {
    if (scheme_ == Scheme::Ev1 && !command.empty()) {
        cipher_->Cmac(command, iv_);
    }
}

Bytes Session::LegacyMac(std::span<const uint8_t> data) const {
    Bytes padded(data.begin(), data.end());
    PadWithZeros(padded, cipher_->BlockSize());
    Bytes iv(cipher_->BlockSize(), 0x00);
    const Bytes out = cipher_->EncryptCbc(padded, iv);
    return Bytes(out.end() - static_cast<std::ptrdiff_t>(cipher_->BlockSize()),
                 out.end() - static_cast<std::ptrdiff_t>(cipher_->BlockSize()) + 4);
}

bool Session::CommandMaced(std::span<const uint8_t> command, size_t headerLength, std::span<const uint8_t> mac) {
    Bytes expected;
    if (scheme_ == Scheme::Legacy) {
        expected = LegacyMac(command.subspan(headerLength));
    } else if (scheme_ == Scheme::Ev1) {
        expected = cipher_->Cmac(command, iv_);
        expected.resize(8);
    } else {
        return false;
    }
    return std::equal(expected.begin(), expected.end(), mac.begin(), mac.end());
}

std::optional<Bytes> Session::Decipher(std::span<const uint8_t> cryptogram) {
    const size_t block = BlockSize();
    if (scheme_ == Scheme::None || cryptogram.empty() || cryptogram.size() % block != 0) {
        return std::nullopt;
    }
    if (scheme_ == Scheme::Ev1) {
        return cipher_->DecryptCbc(cryptogram, iv_);
    }
    Bytes plain = cipher_->EncryptEcb(cryptogram);
    for (size_t i = block; i < plain.size(); ++i) {
        plain[i] ^= cryptogram[i - block];
    }
    return plain;
}

bool Session::ChecksumHolds(std::span<const uint8_t> header, std::span<const uint8_t> plain, size_t dataLength) const {
    const auto data = std::span(plain).first(std::min(dataLength, plain.size()));
    Bytes crc;
    if (scheme_ == Scheme::Legacy) {
        const auto c = card::CrcA(data);
        crc.assign(c.begin(), c.end());
    } else {
        Bytes covered(header.begin(), header.end());
        Append(covered, data);
        const auto c = card::DesfireCrc32(covered);
        crc.assign(c.begin(), c.end());
    }
    if (dataLength + crc.size() > plain.size() ||
        !std::equal(crc.begin(), crc.end(), plain.begin() + static_cast<std::ptrdiff_t>(dataLength))) {
        return false;
    }
    return std::all_of(plain.begin() + static_cast<std::ptrdiff_t>(dataLength + crc.size()), plain.end(),
                       [](uint8_t b) { return b == 0; });
}

Bytes Session::AnswerPlain(std::span<const uint8_t> data, uint8_t status) {
    Bytes out(data.begin(), data.end());
    if (scheme_ == Scheme::Ev1) {
        Bytes covered = out;
        covered.push_back(status);
        Bytes mac = cipher_->Cmac(covered, iv_);
        Append(out, std::span(mac).first(8));
    }
    return out;
}

Bytes Session::AnswerMaced(std::span<const uint8_t> data, uint8_t status) {
    if (scheme_ == Scheme::Legacy) {
        Bytes out(data.begin(), data.end());
        Append(out, LegacyMac(data));
        return out;
    }
    return AnswerPlain(data, status);
}

Bytes Session::LegacyEncipher(Bytes plain) const {
    Bytes iv(cipher_->BlockSize(), 0x00);
    return cipher_->EncryptCbc(plain, iv);
}

Bytes Session::AnswerEnciphered(std::span<const uint8_t> data, uint8_t status, bool padWith80) {
    if (scheme_ == Scheme::None) {
        return Bytes(data.begin(), data.end());
    }
    Bytes plain(data.begin(), data.end());
    if (scheme_ == Scheme::Legacy) {
        const auto crc = card::CrcA(data);
        Append(plain, crc);
    } else {
        Bytes covered = plain;
        covered.push_back(status);
        const auto crc = card::DesfireCrc32(covered);
        Append(plain, crc);
    }
    if (padWith80) {
        plain.push_back(0x80);
    }
    PadWithZeros(plain, cipher_->BlockSize());
    if (scheme_ == Scheme::Legacy) {
        return LegacyEncipher(std::move(plain));
    }
    return cipher_->EncryptCbc(plain, iv_);
}

}  // namespace sim::desfire
