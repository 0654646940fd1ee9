#include "sim/model/card_factory.h"

#include <cctype>

#include "sim/model/classic_card.h"
#include "sim/model/dual_card.h"
#include "sim/model/type2_card.h"

namespace sim {

namespace {

struct KindName {
    CardKind kind;
    std::string_view name;
};

constexpr KindName kNames[] = {
    {CardKind::Classic1K, "classic1k"}, {CardKind::Classic4K, "classic4k"},
    {CardKind::Ultralight, "ultralight"}, {CardKind::Dual, "dual"},
    {CardKind::Ntag213, "ntag213"}, {CardKind::Ntag215, "ntag215"},
    {CardKind::Ntag216, "ntag216"}, {CardKind::UltralightEv1_11, "ultralight-ev1-11"},
    {CardKind::UltralightEv1_21, "ultralight-ev1-21"}, {CardKind::UltralightC, "ultralight-c"},
    {CardKind::None, "none"},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

template <size_t N>
CardIdentity MakeIdentity(uint16_t atqa, uint8_t sak, const std::array<uint8_t, N>& uid) {
    return CardIdentity{atqa, sak, std::vector<uint8_t>(uid.begin(), uid.end())};
}

}  // namespace

std::optional<CardKind> ParseCardKind(std::string_view name) {
    for (const auto& entry : kNames) {
        if (EqualsIgnoringCase(name, entry.name)) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

std::string_view CardKindName(CardKind kind) {
    for (const auto& entry : kNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return {};
}

namespace {

std::optional<CardIdentity> DefaultIdentity(CardKind kind) {
    switch (kind) {
    case CardKind::Classic1K:
        return MakeIdentity(kClassic1KAtqa, kClassic1KSak, kClassic1KUid);
    case CardKind::Classic4K:
        return MakeIdentity(kClassic4KAtqa, kClassic4KSak, kClassic4KUid);
    case CardKind::Ultralight:
        return MakeIdentity(kUltralightAtqa, kUltralightSak, kUltralightUid);
    case CardKind::Dual:
        return MakeIdentity(kDualAtqa, kDualSak, kDualUid);
    case CardKind::Ntag213:
        return MakeIdentity(kUltralightAtqa, kUltralightSak, kNtag213Uid);
    case CardKind::Ntag215:
        return MakeIdentity(kUltralightAtqa, kUltralightSak, kNtag215Uid);
    case CardKind::Ntag216:
        return MakeIdentity(kUltralightAtqa, kUltralightSak, kNtag216Uid);
    case CardKind::UltralightEv1_11:
        return MakeIdentity(kUltralightAtqa, kUltralightSak, kUltralightEv1_11Uid);
    case CardKind::UltralightEv1_21:
        return MakeIdentity(kUltralightAtqa, kUltralightSak, kUltralightEv1_21Uid);
    case CardKind::UltralightC:
        return MakeIdentity(kUltralightAtqa, kUltralightSak, kUltralightCUid);
    case CardKind::None:
        break;
    }
    return std::nullopt;
}

std::unique_ptr<Card> MakeCardWith(CardKind kind, CardIdentity identity, uint32_t seed = Iso7816App::kDefaultSeed) {
    switch (kind) {
    case CardKind::Classic1K:
        return std::make_unique<ClassicCard>(std::move(identity), card::ClassicSize::k1K, kManufacturerData);
    case CardKind::Classic4K:
        return std::make_unique<ClassicCard>(std::move(identity), card::ClassicSize::k4K, kManufacturerData);
    case CardKind::Ultralight:
        return std::make_unique<Type2Card>(std::move(identity), card::Type2Family::Ultralight);
    case CardKind::Dual:
        return std::make_unique<DualCard>(std::move(identity), kManufacturerData, seed);
    case CardKind::Ntag213:
        return std::make_unique<Type2Card>(std::move(identity), card::Type2Family::Ntag213);
    case CardKind::Ntag215:
        return std::make_unique<Type2Card>(std::move(identity), card::Type2Family::Ntag215);
    case CardKind::Ntag216:
        return std::make_unique<Type2Card>(std::move(identity), card::Type2Family::Ntag216);
    case CardKind::UltralightEv1_11:
        return std::make_unique<Type2Card>(std::move(identity), card::Type2Family::UltralightEv1_11);
    case CardKind::UltralightEv1_21:
        return std::make_unique<Type2Card>(std::move(identity), card::Type2Family::UltralightEv1_21);
    case CardKind::UltralightC:
        return std::make_unique<Type2Card>(std::move(identity), card::Type2Family::UltralightC);
    case CardKind::None:
        break;
    }
    return nullptr;
}

}  // namespace

bool IsType2(CardKind kind) {
    switch (kind) {
    case CardKind::Ultralight:
    case CardKind::Ntag213:
    case CardKind::Ntag215:
    case CardKind::Ntag216:
    case CardKind::UltralightEv1_11:
    case CardKind::UltralightEv1_21:
    case CardKind::UltralightC:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<Card> MakeCard(CardKind kind) {
    auto identity = DefaultIdentity(kind);
    return identity ? MakeCardWith(kind, std::move(*identity)) : nullptr;
}

std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid) {
    return MakeCard(kind, uid, Iso7816App::kDefaultSeed);
}

std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid, uint32_t seed) {
    auto identity = DefaultIdentity(kind);
    if (identity && uid.empty()) {
        return MakeCardWith(kind, std::move(*identity), seed);
    }
    const bool lengthFits = uid.size() == 7 || !IsType2(kind);
    if (!identity || !lengthFits || !ValidUid(uid)) {
        return nullptr;
    }
    // ATQA bits 7-6: UID size (00 single, 01 double, 10 triple).
    const uint16_t sizeBits = uid.size() == 4 ? 0x0000 : uid.size() == 7 ? 0x0040 : 0x0080;
    identity->uid.assign(uid.begin(), uid.end());
    identity->atqa = static_cast<uint16_t>((identity->atqa & ~0x00C0) | sizeBits);
    return MakeCardWith(kind, std::move(*identity), seed);
}

}  // namespace sim
