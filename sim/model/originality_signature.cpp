// SPDX-License-Identifier: Apache-2.0
#include "sim/model/originality_signature.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

namespace sim {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

// The key pair: the private scalar and the public point it gives.
Owned<EVP_PKEY, EVP_PKEY_free> TestKey() {
    const Owned<BIGNUM, BN_free> priv(BN_bin2bn(kSignatureTestKey.data(), kSignatureTestKey.size(), nullptr));
    const Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(NID_secp128r1));
    if (!priv || !group) {
        return nullptr;
    }
    const Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group.get()));
    std::vector<uint8_t> pub(1 + 2 * 16);
    if (!point || EC_POINT_mul(group.get(), point.get(), priv.get(), nullptr, nullptr, nullptr) != 1 ||
        EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, pub.data(), pub.size(),
                           nullptr) != pub.size()) {
        return nullptr;
    }
    const Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> build(OSSL_PARAM_BLD_new());
    if (!build ||
        OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_secp128r1, 0) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size()) != 1) {
        return nullptr;
    }
    const Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(build.get()));
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
        return nullptr;
    }
    return Owned<EVP_PKEY, EVP_PKEY_free>(key);
}

}  // namespace

// The UID itself is the message, not a digest of it, as on the cards.
std::array<uint8_t, 32> OriginalitySignature(std::span<const uint8_t> uid) {
    std::array<uint8_t, 32> out{};
    const auto key = TestKey();
    const Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(key ? EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr)
                                                         : nullptr);
    std::vector<uint8_t> der(64);
    size_t length = der.size();
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_sign(ctx.get(), der.data(), &length, uid.data(), uid.size()) != 1) {
        return out;
    }
    const unsigned char* p = der.data();
    const Owned<ECDSA_SIG, ECDSA_SIG_free> sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(length)));
    if (!sig || BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out.data(), 16) != 16 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out.data() + 16, 16) != 16) {
        out.fill(0);
    }
    return out;
}

}  // namespace sim
