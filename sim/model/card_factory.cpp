#include "sim/model/card_factory.h"

#include <cctype>

#include "sim/model/classic_card.h"
#include "sim/model/desfire/desfire_card.h"
#include "sim/model/dual_card.h"
#include "sim/model/ultralight_card.h"

namespace sim {

namespace {

struct KindName {
    CardKind kind;
    std::string_view name;
};

constexpr KindName kNames[] = {
    {CardKind::Classic1K, "classic1k"}, {CardKind::Classic4K, "classic4k"},
    {CardKind::Ultralight, "ultralight"}, {CardKind::Dual, "dual"},
    {CardKind::DesfireEv1_2K, "desfire-ev1-2k"}, {CardKind::DesfireEv1_4K, "desfire-ev1-4k"},
    {CardKind::DesfireEv1_8K, "desfire-ev1-8k"},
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
    case CardKind::DesfireEv1_2K:
    case CardKind::DesfireEv1_4K:
    case CardKind::DesfireEv1_8K:
        return MakeIdentity(kDesfireAtqa, kDesfireSak, kDesfireUid);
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
        return std::make_unique<UltralightCard>(std::move(identity));
    case CardKind::Dual:
        return std::make_unique<DualCard>(std::move(identity), kManufacturerData, seed);
    case CardKind::DesfireEv1_2K:
        return std::make_unique<DesfireCard>(std::move(identity), desfire::Storage::k2K, seed);
    case CardKind::DesfireEv1_4K:
        return std::make_unique<DesfireCard>(std::move(identity), desfire::Storage::k4K, seed);
    case CardKind::DesfireEv1_8K:
        return std::make_unique<DesfireCard>(std::move(identity), desfire::Storage::k8K, seed);
    case CardKind::None:
        break;
    }
    return nullptr;
}

}  // namespace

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
    const bool sevenOnly = kind == CardKind::Ultralight || kind == CardKind::DesfireEv1_2K ||
                           kind == CardKind::DesfireEv1_4K || kind == CardKind::DesfireEv1_8K;
    const bool lengthFits = uid.size() == 7 || !sevenOnly;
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
