// SPDX-License-Identifier: Apache-2.0
#include "sim/model/ntag424/read_sig.h"

#include <algorithm>

#include "sim/model/test_signature.h"

namespace sim::ntag424 {

Bytes ReadSigTestPublicKey() { return PublicPoint(kSecp224r1, kReadSigTestKey); }

std::array<uint8_t, 56> ReadSigSignature(std::span<const uint8_t> uid) {
    std::array<uint8_t, 56> out{};
    const auto signature = SignUnhashed(kSecp224r1, kReadSigTestKey, uid);
    std::copy_n(signature.begin(), std::min(signature.size(), out.size()), out.begin());
    return out;
}

bool VerifyReadSig(std::span<const uint8_t> publicKey, std::span<const uint8_t> uid,
                   std::span<const uint8_t> signature) {
    return VerifyUnhashed(kSecp224r1, publicKey, uid, signature);
}

}  // namespace sim::ntag424
