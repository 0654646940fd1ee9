// SPDX-License-Identifier: Apache-2.0
// READ_SIG's answer: an ECDSA signature (curve secp128r1, r then s, 16
// bytes each) over the card's UID, made with this project's own test key
// (sim/README.md gives it and its public key). A real card is signed with
// its maker's key, which no one outside the maker holds; a reader checking
// against a maker's public key therefore finds the simulated card not
// original, as it should.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sim {

// The test key's private scalar ("TELVORIN-TESTKEY" in ASCII).
inline constexpr std::array<uint8_t, 16> kSignatureTestKey{'T', 'E', 'L', 'V', 'O', 'R', 'I', 'N',
                                                           '-', 'T', 'E', 'S', 'T', 'K', 'E', 'Y'};

// All zeros if libcrypto could not sign (it always can with the curve built in).
std::array<uint8_t, 32> OriginalitySignature(std::span<const uint8_t> uid);

}  // namespace sim
