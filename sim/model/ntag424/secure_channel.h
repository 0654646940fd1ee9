// SPDX-License-Identifier: Apache-2.0
// An EV2 session: the key authenticated with, the transaction identifier
// (TI), the command counter and the session keys; the MACs and cryptograms
// of CommMode.MAC and Full that the tag checks on commands and adds to
// answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim/model/ntag424/crypto.h"

namespace sim::ntag424 {

class SecureChannel {
public:
    bool Active() const { return active_; }
    int KeyNo() const { return active_ ? keyNo_ : -1; }
    uint16_t Counter() const { return cmdCtr_; }
    const Bytes& Ti() const { return ti_; }

    // AuthenticateEV2First: a new TI and the counter back at 0.
    void Open(int keyNo, SessionKeys keys, Bytes ti);
    // AuthenticateEV2NonFirst: new keys, the same TI and counter.
    void Rekey(int keyNo, SessionKeys keys);
    void End() { active_ = false; }

    // Whether the command's MACt (the last 8 bytes of body, after the
    // header) is right; body without it in rest.
    bool CheckMac(uint8_t cmd, std::span<const uint8_t> header, std::span<const uint8_t> body, Bytes& rest) const;
    // CommandData of CommMode.Full, decrypted and unpadded; nullopt on bad
    // length or padding.
    std::optional<Bytes> Decrypt(std::span<const uint8_t> cryptogram) const;

    // Between a command and its answer.
    void Step() { ++cmdCtr_; }
    // The answer's data for the mode (after Step): MAC appended, or
    // encrypted then MAC appended.
    Bytes MacAnswer(std::span<const uint8_t> data) const;
    Bytes FullAnswer(std::span<const uint8_t> data) const;

private:
    bool active_ = false;
    int keyNo_ = 0;
    uint16_t cmdCtr_ = 0;
    Bytes ti_;
    SessionKeys keys_;
};

}  // namespace sim::ntag424
