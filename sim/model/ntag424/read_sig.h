// SPDX-License-Identifier: Apache-2.0
// Read_Sig's answer: a 56-byte ECDSA signature (curve secp224r1, r then s,
// 28 bytes each) over the tag's 7-byte UID, unhashed, made with this
// project's own test key (sim/README.md gives it and its public key). A
// real tag is signed with NXP's key, which no one else holds; a backend
// checking against NXP's public key therefore finds the simulated tag not
// original, as it should.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/model/ntag424/crypto.h"

namespace sim::ntag424 {

// The test key's private scalar ("TELVORIN-NTAG424-DNA-TESTKEY" in ASCII).
inline constexpr std::array<uint8_t, 28> kReadSigTestKey{'T', 'E', 'L', 'V', 'O', 'R', 'I', 'N', '-', 'N',
                                                         'T', 'A', 'G', '4', '2', '4', '-', 'D', 'N', 'A',
                                                         '-', 'T', 'E', 'S', 'T', 'K', 'E', 'Y'};

// All zeros if libcrypto could not sign (it always can with the curve built in).
std::array<uint8_t, 56> ReadSigSignature(std::span<const uint8_t> uid);
// The test key's public point, uncompressed (04 || x || y, 57 bytes).
Bytes ReadSigTestPublicKey();
// Whether signature (r || s) is a valid signature of uid under publicKey (an
// uncompressed secp224r1 point): what a backend runs.
bool VerifyReadSig(std::span<const uint8_t> publicKey, std::span<const uint8_t> uid,
                   std::span<const uint8_t> signature);

}  // namespace sim::ntag424
