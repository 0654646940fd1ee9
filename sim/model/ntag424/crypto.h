// SPDX-License-Identifier: Apache-2.0
// The AES-128 cryptography of the NTAG 424 DNA: the EV2 authentication's
// session keys, the IVs and truncated MACs of its secure messaging, and the
// SDM (Secure Dynamic Messaging) keys and mirrors of its SUN messages. Pure
// functions over byte strings; the cipher itself is card/block_cipher.h
// (OpenSSL). Byte order follows the tag: keys, random numbers, TI and MACs
// as written, counters least significant byte first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim::ntag424 {

using Bytes = std::vector<uint8_t>;
using Key = std::array<uint8_t, 16>;

inline constexpr size_t kBlock = 16;
inline constexpr size_t kMacLength = 8;

// AES-128: one block or whole blocks.
Bytes EncryptEcb(std::span<const uint8_t> key, std::span<const uint8_t> data);
Bytes DecryptEcb(std::span<const uint8_t> key, std::span<const uint8_t> data);
Bytes EncryptCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data);
Bytes DecryptCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data);

// AES-CMAC (NIST SP 800-38B), zero IV; the empty message too.
Bytes Cmac(std::span<const uint8_t> key, std::span<const uint8_t> data);
// The tag's truncated MAC: the CMAC's bytes 1, 3, ..., 15 (0-based).
Bytes TruncateMac(std::span<const uint8_t> cmac);
Bytes MacT(std::span<const uint8_t> key, std::span<const uint8_t> data);

// ISO/IEC 9797-1 method 2: 80 then zeros to a whole block, a full block
// when the data already is one. Unpad: nullopt when the padding is wrong.
Bytes Pad(std::span<const uint8_t> data);
std::optional<Bytes> Unpad(std::span<const uint8_t> data);

// Rotated left by one byte (RndA', RndB').
Bytes RotateLeft(std::span<const uint8_t> data);

// The keys of an EV2 session, from the key authenticated with and both
// random numbers (16 bytes each, as sent).
struct SessionKeys {
    Bytes enc;
    Bytes mac;
};
// SV1 (label A5 5A) or SV2 (5A A5): 32 bytes.
Bytes SessionVector(uint8_t label0, uint8_t label1, std::span<const uint8_t> rndA, std::span<const uint8_t> rndB);
SessionKeys DeriveSessionKeys(std::span<const uint8_t> key, std::span<const uint8_t> rndA,
                              std::span<const uint8_t> rndB);

// The IV of CommMode.Full: E(SesAuthENCKey, A5 5A || TI || CmdCtr || 0^8)
// for a command, 5A A5 and the counter after the command for an answer.
Bytes CommandIv(std::span<const uint8_t> encKey, std::span<const uint8_t> ti, uint16_t cmdCtr);
Bytes ResponseIv(std::span<const uint8_t> encKey, std::span<const uint8_t> ti, uint16_t cmdCtr);

// MACt of a command: Cmd || CmdCtr || TI || CmdHeader || CmdData.
Bytes CommandMac(std::span<const uint8_t> macKey, uint8_t cmd, uint16_t cmdCtr, std::span<const uint8_t> ti,
                 std::span<const uint8_t> header, std::span<const uint8_t> data);
// MACt of an answer: RC || CmdCtr (already stepped) || TI || RespData.
Bytes ResponseMac(std::span<const uint8_t> macKey, uint8_t rc, uint16_t cmdCtr, std::span<const uint8_t> ti,
                  std::span<const uint8_t> data);

// SDM. The UID and SDMReadCtr (3 bytes, LSB first) go into SV2 only when
// mirrored (pass empty spans otherwise); SV1 always holds both.
struct SdmKeys {
    Bytes enc;
    Bytes mac;
};
SdmKeys DeriveSdmKeys(std::span<const uint8_t> fileReadKey, std::span<const uint8_t> uid,
                      std::span<const uint8_t> readCtr, bool uidInMac, bool ctrInMac);

// Encrypted PICCData: E(key, tag || [UID] || [SDMReadCtr] || padding),
// one block, zero IV. The tag byte: bit 7 UID, bit 6 counter, bits 3-0 UID length.
Bytes EncryptPiccData(std::span<const uint8_t> key, std::span<const uint8_t> uid,
                      std::span<const uint8_t> readCtr, std::span<const uint8_t> randomPadding);
struct PiccData {
    uint8_t tag = 0;
    Bytes uid;      // empty when not mirrored
    Bytes readCtr;  // 3 bytes LSB first, empty when not mirrored
};
std::optional<PiccData> DecryptPiccData(std::span<const uint8_t> key, std::span<const uint8_t> cryptogram);

// SDMENCFileData: CBC with IV = E(SesSDMFileReadENCKey, SDMReadCtr || 0^13),
// whole blocks, no padding.
Bytes SdmFileDataIv(std::span<const uint8_t> sesEncKey, std::span<const uint8_t> readCtr);
Bytes EncryptSdmFileData(std::span<const uint8_t> sesEncKey, std::span<const uint8_t> readCtr,
                         std::span<const uint8_t> plain);
Bytes DecryptSdmFileData(std::span<const uint8_t> sesEncKey, std::span<const uint8_t> readCtr,
                         std::span<const uint8_t> cryptogram);

// Upper-case hex, as every mirror is written into the file.
std::string AsciiHex(std::span<const uint8_t> bytes);

}  // namespace sim::ntag424
