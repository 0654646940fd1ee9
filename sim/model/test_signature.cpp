// SPDX-License-Identifier: Apache-2.0
#include "sim/model/test_signature.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <memory>

namespace sim {

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so each Owned object is released by
// its matching function on every return path, the early failure returns included.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

// Builds an EC key from the curve's short name, an optional private scalar and the encoded public
// point, which is always pushed. With priv it selects a key pair for signing, and without it a
// public-only key for verifying. It returns null if any builder, param or fromdata step fails.
Owned<EVP_PKEY, EVP_PKEY_free> MakeKey(const SignatureCurve& curve, const BIGNUM* priv, std::span<const uint8_t> pub) {
    const Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> build(OSSL_PARAM_BLD_new());
    if (!build || OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve.name, 0) != 1 ||
        (priv != nullptr && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv) != 1) ||
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size()) != 1) {
        return nullptr;
    }
    const Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(build.get()));
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, priv != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1) {
        return nullptr;
    }
    return Owned<EVP_PKEY, EVP_PKEY_free>(key);
}

Owned<BIGNUM, BN_free> Scalar(std::span<const uint8_t> bytes) {
    return Owned<BIGNUM, BN_free>(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

}  // namespace

// Computes privateScalar times the curve's generator. The buffer fits 04 || x || y: 33 bytes for
// kSecp128r1 and 57 for kSecp224r1.
std::vector<uint8_t> PublicPoint(const SignatureCurve& curve, std::span<const uint8_t> privateScalar) {
    const auto priv = Scalar(privateScalar);
    const Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(curve.nid));
    if (!priv || !group) {
        return {};
    }
    const Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group.get()));
    std::vector<uint8_t> pub(1 + 2 * curve.scalarBytes);
    // EC_POINT_point2oct returns the number of bytes it wrote, with 0 on error, so any count other
    // than the full buffer counts as failure.
    if (!point || EC_POINT_mul(group.get(), point.get(), priv.get(), nullptr, nullptr, nullptr) != 1 ||
        EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, pub.data(), pub.size(),
                           nullptr) != pub.size()) {
        return {};
    }
    return pub;
}

// The message goes straight to EVP_PKEY_sign, which for an EC key treats its input as the digest,
// so no hash is applied. out starts as 2 * scalarBytes zeros (32 for kSecp128r1), and every early
// return hands those zeros back.
std::vector<uint8_t> SignUnhashed(const SignatureCurve& curve, std::span<const uint8_t> privateScalar,
                                  std::span<const uint8_t> message) {
    std::vector<uint8_t> out(2 * curve.scalarBytes);
    const auto priv = Scalar(privateScalar);
    // The public point is derived here because MakeKey needs it even for a signing key.
    const std::vector<uint8_t> pub = PublicPoint(curve, privateScalar);
    const auto key = priv && !pub.empty() ? MakeKey(curve, priv.get(), pub) : nullptr;
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(key ? EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr)
                                                         : nullptr);
    // EVP_PKEY_sign writes the DER-encoded signature here; length goes in as the buffer size and
    // comes back as the size written.
    std::vector<uint8_t> der(80);
    size_t length = der.size();
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_sign(ctx.get(), der.data(), &length, message.data(), message.size()) != 1) {
        return out;
    }
    const unsigned char* p = der.data();
    const Owned<ECDSA_SIG, ECDSA_SIG_free> sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(length)));
    const int scalar = static_cast<int>(curve.scalarBytes);
    // BN_bn2binpad left-pads r and s with zeros to exactly scalarBytes each and returns -1 if a
    // value does not fit; either result other than scalar rejects the signature.
    if (!sig || BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out.data(), scalar) != scalar ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out.data() + scalar, scalar) != scalar) {
        // Clears any half that was already written, so a failure always reads as all zeros and
        // never as a partial r || s.
        std::fill(out.begin(), out.end(), 0);
    }
    return out;
}

bool VerifyUnhashed(const SignatureCurve& curve, std::span<const uint8_t> publicKey, std::span<const uint8_t> message,
                    std::span<const uint8_t> signature) {
    const int scalar = static_cast<int>(curve.scalarBytes);
    // The fixed length is checked first, since the code below reads two halves of scalarBytes
    // each.
    if (signature.size() != 2 * curve.scalarBytes) {
        return false;
    }
    const auto key = MakeKey(curve, nullptr, publicKey);
    Owned<ECDSA_SIG, ECDSA_SIG_free> sig(ECDSA_SIG_new());
    // r and s stay owned here until ECDSA_SIG_set0 succeeds and takes them over into sig; on the
    // failure path they are freed by hand, and BN_free accepts null.
    BIGNUM* r = BN_bin2bn(signature.data(), scalar, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + scalar, scalar, nullptr);
    if (!key || !sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // EVP_PKEY_verify expects a DER signature, so r and s are re-encoded. OpenSSL allocates der,
    // which OPENSSL_free releases after the check.
    const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    const bool ok = derLength > 0 && ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
                    EVP_PKEY_verify(ctx.get(), der, static_cast<size_t>(derLength), message.data(), message.size()) == 1;
    OPENSSL_free(der);
    return ok;
}

}  // namespace sim
