// SPDX-License-Identifier: Apache-2.0
// The host's side of a DESFire conversation for the card tests: native
// frames to the card application, and the host's half of an AES or legacy
// authentication and of EV1 secure messaging, written from the protocol
// (the ciphers are the same library wrapper the card uses).
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "card/crc.h"
#include "sim/model/desfire/application.h"
#include "tests/sim/desfire_hex.h"

namespace desfire_test {

using sim::desfire::Bytes;
using sim::desfire::Cipher;
using sim::desfire::CipherKind;

struct Host {
    sim::desfire::DesfireApp& card;
    std::optional<Cipher> session;
    Bytes iv;

    // One native frame; the answer's status byte first.
    Bytes Frame(const Bytes& frame) { return card.Process(frame); }
    // A whole command: its frames while the card answers AF, the data of
    // all frames joined, and the last status.
    std::pair<uint8_t, Bytes> Command(const Bytes& command) {
        Bytes answer = Frame(command);
        Bytes data(answer.begin() + 1, answer.end());
        while (answer[0] == 0xAF) {
            answer = Frame({0xAF});
            data.insert(data.end(), answer.begin() + 1, answer.end());
        }
        return {answer[0], data};
    }
    uint8_t Status(const Bytes& command) { return Command(command).first; }

    static Bytes Rotate(const Bytes& b) {
        Bytes out(b.begin() + 1, b.end());
        out.push_back(b[0]);
        return out;
    }

    // AES authentication (AA) with key keyNo; true when the card proved the key too.
    bool AuthenticateAes(uint8_t keyNo, const Bytes& key) {
        const Cipher cipher(CipherKind::Aes, key);
        const Bytes first = Frame({0xAA, keyNo});
        if (first.size() != 17 || first[0] != 0xAF) {
            return false;
        }
        Bytes chain(16, 0x00);
        const Bytes rndB = cipher.DecryptCbc(Bytes(first.begin() + 1, first.end()), chain);
        const Bytes rndA = Hex("00112233445566778899aabbccddeeff");
        Bytes token = rndA;
        const Bytes rotated = Rotate(rndB);
        token.insert(token.end(), rotated.begin(), rotated.end());
        Bytes frame{0xAF};
        const Bytes enc = cipher.EncryptCbc(token, chain);
        frame.insert(frame.end(), enc.begin(), enc.end());
        const Bytes second = Frame(frame);
        if (second.size() != 17 || second[0] != 0x00) {
            return false;
        }
        if (cipher.DecryptCbc(Bytes(second.begin() + 1, second.end()), chain) != Rotate(rndA)) {
            return false;
        }
        Bytes sessionKey(rndA.begin(), rndA.begin() + 4);
        sessionKey.insert(sessionKey.end(), rndB.begin(), rndB.begin() + 4);
        sessionKey.insert(sessionKey.end(), rndA.begin() + 12, rndA.end());
        sessionKey.insert(sessionKey.end(), rndB.begin() + 12, rndB.end());
        session.emplace(CipherKind::Aes, sessionKey);
        iv.assign(16, 0x00);
        return true;
    }

    // A command already protected (or one that needs none): the 8-byte
    // CMAC the card appends to data || status is checked and taken off.
    std::pair<uint8_t, Bytes> Send(const Bytes& command) {
        auto [status, data] = Command(command);
        if (status != 0x00 || data.size() < 8) {
            EXPECT_NE(status, 0x00) << "an answer without its CMAC";
            return {status, data};
        }
        Bytes covered(data.begin(), data.end() - 8);
        covered.push_back(status);
        const Bytes mac = session->Cmac(covered, iv);
        EXPECT_TRUE(std::equal(data.end() - 8, data.end(), mac.begin())) << "answer CMAC";
        data.resize(data.size() - 8);
        return {status, data};
    }
    // An EV1 plain command: the host runs it through the CMAC too.
    std::pair<uint8_t, Bytes> MacedCommand(const Bytes& command) {
        session->Cmac(command, iv);
        return Send(command);
    }

    // EV1 enciphered command data: CRC32 over the header and data, zero
    // padding, CBC with the running IV.
    Bytes Encipher(const Bytes& header, const Bytes& data) {
        Bytes covered = header;
        covered.insert(covered.end(), data.begin(), data.end());
        const auto crc = card::DesfireCrc32(covered);
        Bytes plain = data;
        plain.insert(plain.end(), crc.begin(), crc.end());
        while (plain.size() % 16 != 0) {
            plain.push_back(0x00);
        }
        Bytes command = header;
        const Bytes enc = session->EncryptCbc(plain, iv);
        command.insert(command.end(), enc.begin(), enc.end());
        return command;
    }
};

}  // namespace desfire_test
