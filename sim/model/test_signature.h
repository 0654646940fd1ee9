// SPDX-License-Identifier: Apache-2.0
// The originality signatures simulated cards give (NTAG21x's READ_SIG, the
// NTAG 424 DNA's Read_Sig): ECDSA over the UID itself, not a digest of it,
// as r || s, made with one of this project's test keys. Each card names
// its curve and its key; a real card is signed with its maker's key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <openssl/obj_mac.h>

namespace sim {

struct SignatureCurve {
    int nid;             // OpenSSL's NID of the curve
    const char* name;    // its short name
    size_t scalarBytes;  // the size of r and of s
};
inline constexpr SignatureCurve kSecp128r1{NID_secp128r1, SN_secp128r1, 16};
inline constexpr SignatureCurve kSecp224r1{NID_secp224r1, SN_secp224r1, 28};

// r || s, all zeros if libcrypto could not sign (it always can with the
// curves built in).
std::vector<uint8_t> SignUnhashed(const SignatureCurve& curve, std::span<const uint8_t> privateScalar,
                                  std::span<const uint8_t> message);
// The public point of privateScalar, uncompressed (04 || x || y); empty on failure.
std::vector<uint8_t> PublicPoint(const SignatureCurve& curve, std::span<const uint8_t> privateScalar);
// Whether signature (r || s) signs message under publicKey (uncompressed).
bool VerifyUnhashed(const SignatureCurve& curve, std::span<const uint8_t> publicKey, std::span<const uint8_t> message,
                    std::span<const uint8_t> signature);

}  // namespace sim
