// SPDX-License-Identifier: Apache-2.0
#include "sim/model/ntag424/read_sig.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

namespace sim::ntag424 {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

constexpr size_t kScalar = 28;

Owned<EVP_PKEY, EVP_PKEY_free> MakeKey(const BIGNUM* priv, std::span<const uint8_t> pub) {
    const Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> build(OSSL_PARAM_BLD_new());
    if (!build || OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_secp224r1, 0) != 1 ||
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

Owned<BIGNUM, BN_free> PrivateScalar() {
    return Owned<BIGNUM, BN_free>(BN_bin2bn(kReadSigTestKey.data(), kReadSigTestKey.size(), nullptr));
}

}  // namespace

Bytes ReadSigTestPublicKey() {
    const auto priv = PrivateScalar();
    const Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(NID_secp224r1));
    if (!priv || !group) {
        return {};
    }
    const Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group.get()));
    Bytes pub(1 + 2 * kScalar);
    if (!point || EC_POINT_mul(group.get(), point.get(), priv.get(), nullptr, nullptr, nullptr) != 1 ||
        EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, pub.data(), pub.size(),
                           nullptr) != pub.size()) {
        return {};
    }
    return pub;
}

// The UID itself is the message, not a digest of it, as on the tags.
std::array<uint8_t, 56> ReadSigSignature(std::span<const uint8_t> uid) {
    std::array<uint8_t, 56> out{};
    const auto priv = PrivateScalar();
    const Bytes pub = ReadSigTestPublicKey();
    const auto key = priv && !pub.empty() ? MakeKey(priv.get(), pub) : nullptr;
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(key ? EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr)
                                                         : nullptr);
    std::vector<uint8_t> der(80);
    size_t length = der.size();
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_sign(ctx.get(), der.data(), &length, uid.data(), uid.size()) != 1) {
        return out;
    }
    const unsigned char* p = der.data();
    const Owned<ECDSA_SIG, ECDSA_SIG_free> sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(length)));
    if (!sig || BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out.data(), kScalar) != kScalar ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out.data() + kScalar, kScalar) != kScalar) {
        out.fill(0);
    }
    return out;
}

bool VerifyReadSig(std::span<const uint8_t> publicKey, std::span<const uint8_t> uid,
                   std::span<const uint8_t> signature) {
    if (signature.size() != 2 * kScalar) {
        return false;
    }
    const auto key = MakeKey(nullptr, publicKey);
    Owned<ECDSA_SIG, ECDSA_SIG_free> sig(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(signature.data(), kScalar, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + kScalar, kScalar, nullptr);
    if (!key || !sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    const bool ok = derLength > 0 && ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
                    EVP_PKEY_verify(ctx.get(), der, static_cast<size_t>(derLength), uid.data(), uid.size()) == 1;
    OPENSSL_free(der);
    return ok;
}

}  // namespace sim::ntag424
