// SPDX-License-Identifier: Apache-2.0
// A reader-side NTAG 424 DNA client for tests: ISO-wrapped native commands
// over any APDU transport, AuthenticateEV2First/NonFirst, and the secure
// messaging of CommMode MAC and Full as the host runs it (its own framing;
// the cipher primitives are the known-answer-tested ones of
// sim/model/ntag424/crypto.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/model/ntag424/crypto.h"

namespace ntag424_test {

using Bytes = std::vector<uint8_t>;
namespace n = sim::ntag424;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

inline Bytes Le3(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)};
}

enum class Mode { Plain, Mac, Full };

struct Answer {
    uint16_t sw = 0;
    Bytes data;         // after the secure messaging was checked and removed
    bool macOk = true;  // the answer's MAC held (MAC and Full)
};

class Host {
public:
    using Transmit = std::function<Bytes(const Bytes&)>;
    explicit Host(Transmit transmit) : transmit_(std::move(transmit)) {}

    // The raw exchange: the answer's data and status word.
    Answer Raw(const Bytes& apdu) {
        const Bytes r = transmit_(apdu);
        Answer a;
        if (r.size() >= 2) {
            a.sw = static_cast<uint16_t>(r[r.size() - 2] << 8 | r[r.size() - 1]);
            a.data.assign(r.begin(), r.end() - 2);
        }
        return a;
    }

    static Bytes Wrap(uint8_t ins, const Bytes& body) {
        Bytes apdu{0x90, ins, 0x00, 0x00};
        if (!body.empty()) {
            apdu.push_back(static_cast<uint8_t>(body.size()));
            apdu.insert(apdu.end(), body.begin(), body.end());
        }
        apdu.push_back(0x00);
        return apdu;
    }

    Answer SelectApplication() {
        return Raw({0x00, 0xA4, 0x04, 0x0C, 0x07, 0xD2, 0x76, 0x00, 0x00, 0x85, 0x01, 0x01, 0x00});
    }

    // AuthenticateEV2First (or NonFirst) with key; rndA as given or drawn
    // from a counter. True when the tag proved the key too.
    bool Authenticate(uint8_t keyNo, std::span<const uint8_t> key, bool first = true, Bytes rndA = {}) {
        if (rndA.empty()) {
            rndA.resize(16);
            for (uint8_t& b : rndA) {
                b = static_cast<uint8_t>(++seed_ * 37);
            }
        }
        const Bytes zero(16, 0x00);
        const Answer part1 = Raw(first ? Wrap(0x71, {keyNo, 0x00}) : Wrap(0x77, {keyNo}));
        if (part1.sw != 0x91AF || part1.data.size() != 16) {
            return false;
        }
        const Bytes rndB = n::DecryptCbc(key, zero, part1.data);
        const Bytes token = n::EncryptCbc(key, zero, Cat({rndA, n::RotateLeft(rndB)}));
        const Answer part2 = Raw(Wrap(0xAF, token));
        if (part2.sw != 0x9100) {
            return false;
        }
        const Bytes plain = n::DecryptCbc(key, zero, part2.data);
        const size_t at = first ? 4 : 0;
        if (plain.size() < at + 16 || Bytes(plain.begin() + at, plain.begin() + at + 16) != n::RotateLeft(rndA)) {
            return false;
        }
        if (first) {
            ti_.assign(plain.begin(), plain.begin() + 4);
            cmdCtr_ = 0;
        }
        keys_ = n::DeriveSessionKeys(key, rndA, rndB);
        authenticated_ = true;
        return true;
    }
    void Forget() { authenticated_ = false; }
    bool Authenticated() const { return authenticated_; }
    uint16_t Counter() const { return cmdCtr_; }

    // One native command in the mode: the data encrypted and MACed as the
    // tag expects, the answer checked and decrypted. An error status ends
    // the session on both sides.
    Answer Command(uint8_t ins, const Bytes& header, const Bytes& data, Mode mode) {
        if (!authenticated_) {
            mode = Mode::Plain;
        }
        Bytes body = header;
        if (mode == Mode::Plain) {
            body.insert(body.end(), data.begin(), data.end());
        } else {
            Bytes payload = data;
            if (mode == Mode::Full && !data.empty()) {
                payload = n::EncryptCbc(keys_.enc, n::CommandIv(keys_.enc, ti_, cmdCtr_), n::Pad(data));
            }
            const Bytes mac = n::CommandMac(keys_.mac, ins, cmdCtr_, ti_, header, payload);
            body = Cat({header, payload, mac});
        }
        Answer a = Raw(Wrap(ins, body));
        if (!authenticated_) {
            return a;
        }
        if (a.sw != 0x9100) {
            authenticated_ = false;
            return a;
        }
        ++cmdCtr_;
        if (mode == Mode::Plain) {
            return a;
        }
        if (a.data.size() < n::kMacLength) {
            a.macOk = false;
            return a;
        }
        const Bytes payload(a.data.begin(), a.data.end() - n::kMacLength);
        const Bytes mac(a.data.end() - n::kMacLength, a.data.end());
        a.macOk = n::ResponseMac(keys_.mac, 0x00, cmdCtr_, ti_, payload) == mac;
        a.data = payload;
        if (mode == Mode::Full && !payload.empty()) {
            const auto plain = n::Unpad(n::DecryptCbc(keys_.enc, n::ResponseIv(keys_.enc, ti_, cmdCtr_), payload));
            a.macOk = a.macOk && plain.has_value();
            a.data = plain.value_or(Bytes{});
        }
        return a;
    }

    // ChangeKey with a key-0 session: the session's own key, or another.
    Answer ChangeKey(uint8_t keyNo, std::span<const uint8_t> oldKey, std::span<const uint8_t> newKey, uint8_t version,
                     std::span<const uint8_t> crcOfNewKey) {
        Bytes data;
        if (keyNo == 0) {
            data.assign(newKey.begin(), newKey.end());
            data.push_back(version);
            Answer a = Command(0xC4, {keyNo}, data, Mode::Full);
            a.macOk = a.data.empty();  // the session ends: no MAC
            authenticated_ = false;
            return a;
        }
        for (size_t i = 0; i < 16; ++i) {
            data.push_back(static_cast<uint8_t>(newKey[i] ^ oldKey[i]));
        }
        data.push_back(version);
        data.insert(data.end(), crcOfNewKey.begin(), crcOfNewKey.end());
        return Command(0xC4, {keyNo}, data, Mode::Full);
    }

private:
    Transmit transmit_;
    bool authenticated_ = false;
    Bytes ti_;
    uint16_t cmdCtr_ = 0;
    n::SessionKeys keys_;
    int seed_ = 0;
};

}  // namespace ntag424_test
