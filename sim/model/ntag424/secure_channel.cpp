// SPDX-License-Identifier: Apache-2.0
#include "sim/model/ntag424/secure_channel.h"

#include <openssl/crypto.h>

#include <utility>

namespace sim::ntag424 {

void SecureChannel::Open(int keyNo, SessionKeys keys, Bytes ti) {
    active_ = true;
    keyNo_ = keyNo;
    cmdCtr_ = 0;
    ti_ = std::move(ti);
    keys_ = std::move(keys);
}

void SecureChannel::Rekey(int keyNo, SessionKeys keys) {
    active_ = true;
    keyNo_ = keyNo;
    keys_ = std::move(keys);
}

bool SecureChannel::CheckMac(uint8_t cmd, std::span<const uint8_t> header, std::span<const uint8_t> body,
                             Bytes& rest) const {
    if (!active_ || body.size() < kMacLength) {
        return false;
    }
    const auto data = body.first(body.size() - kMacLength);
    const Bytes expected = CommandMac(keys_.mac, cmd, cmdCtr_, ti_, header, data);
    if (CRYPTO_memcmp(expected.data(), body.data() + data.size(), kMacLength) != 0) {
        return false;
    }
    rest.assign(data.begin(), data.end());
    return true;
}

std::optional<Bytes> SecureChannel::Decrypt(std::span<const uint8_t> cryptogram) const {
    if (cryptogram.empty() || cryptogram.size() % kBlock != 0) {
        return std::nullopt;
    }
    return Unpad(DecryptCbc(keys_.enc, CommandIv(keys_.enc, ti_, cmdCtr_), cryptogram));
}

Bytes SecureChannel::MacAnswer(std::span<const uint8_t> data) const {
    Bytes out(data.begin(), data.end());
    const Bytes mac = ResponseMac(keys_.mac, 0x00, cmdCtr_, ti_, data);
    out.insert(out.end(), mac.begin(), mac.end());
    return out;
}

Bytes SecureChannel::FullAnswer(std::span<const uint8_t> data) const {
    if (data.empty()) {
        return MacAnswer(data);
    }
    return MacAnswer(EncryptCbc(keys_.enc, ResponseIv(keys_.enc, ti_, cmdCtr_), Pad(data)));
}

}  // namespace sim::ntag424
