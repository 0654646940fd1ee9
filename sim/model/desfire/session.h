// SPDX-License-Identifier: Apache-2.0
// A DESFire authentication and the secure messaging it opens. Legacy
// (0A) sessions reset the IV for every operation, MAC with 4 bytes of a
// CBC-MAC and protect enciphered data with CRC_A; the PCD "deciphers" what
// it sends, so the card runs the cipher forward to read it. EV1 sessions
// (1A, AA) carry one IV through every command and answer, MAC with 8 bytes
// of a CMAC and protect enciphered data with CRC32 over the command.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim/model/desfire/keys.h"

namespace sim::desfire {

enum class Scheme : uint8_t { None, Legacy, Ev1 };

class Session {
public:
    Scheme Active() const { return scheme_; }
    // The key the session was opened with (-1 without one).
    int KeyNo() const { return scheme_ == Scheme::None ? -1 : keyNo_; }
    void End();

    // Step 1 of an authentication (command 0A, 1A or AA): the session ends,
    // and the answer is ek(RndB) for the host.
    Bytes Begin(uint8_t command, int keyNo, const Key& key, KeyCrypto crypto, std::span<const uint8_t> rndB);
    // Step 2: the host's token. ek(RndA') and an open session when the host
    // proved the key; nullopt when it did not (no session).
    std::optional<Bytes> Finish(std::span<const uint8_t> token);
    bool Pending() const { return pending_.has_value(); }
    void DropPending() { pending_.reset(); }
    // The random length step 1 expects the host to answer with (twice this).
    size_t RandomLength(uint8_t command, const Key& key, KeyCrypto crypto) const;

    size_t BlockSize() const { return cipher_ ? cipher_->BlockSize() : 8; }
    // MAC length of the scheme: 4 (legacy) or 8 (EV1).
    size_t MacLength() const { return scheme_ == Scheme::Legacy ? 4 : 8; }

    // A command in plain: an EV1 session runs all of it through the CMAC.
    void CommandPlain(std::span<const uint8_t> command);
    // A MACed command: the MAC covers the data after the header (legacy) or
    // the whole command (EV1). False when it does not match.
    bool CommandMaced(std::span<const uint8_t> command, size_t headerLength, std::span<const uint8_t> mac);
    // Enciphered command data, deciphered (padding included); nullopt when
    // it is not whole blocks.
    std::optional<Bytes> Decipher(std::span<const uint8_t> cryptogram);
    // The checksum after dataLength bytes of deciphered data, and only zeros
    // after it: CRC_A of the data (legacy), CRC32 of command header and data
    // (EV1).
    bool ChecksumHolds(std::span<const uint8_t> header, std::span<const uint8_t> plain, size_t dataLength) const;

    // Answers, status included in the EV1 CMAC and CRC32.
    Bytes AnswerPlain(std::span<const uint8_t> data, uint8_t status);
    Bytes AnswerMaced(std::span<const uint8_t> data, uint8_t status);
    Bytes AnswerEnciphered(std::span<const uint8_t> data, uint8_t status, bool padWith80);

private:
    struct Auth {
        uint8_t command;
        int keyNo;
        Cipher cipher;
        Bytes rndB;
        Bytes iv;
    };
    Bytes LegacyMac(std::span<const uint8_t> data) const;
    Bytes LegacyEncipher(Bytes plain) const;
    static Bytes SessionKey(CipherKind kind, std::span<const uint8_t> rndA, std::span<const uint8_t> rndB);

    Scheme scheme_ = Scheme::None;
    int keyNo_ = 0;
    std::optional<Cipher> cipher_;
    Bytes iv_;
    std::optional<Auth> pending_;
};

}  // namespace sim::desfire
