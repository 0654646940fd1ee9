#include "card_factory.h"

#include <cctype>

#include "classic_card.h"
#include "dual_card.h"
#include "ultralight_card.h"

namespace sim {

namespace {

struct KindName {
    CardKind kind;
    std::string_view name;
};

constexpr KindName kNames[] = {
    {CardKind::Classic1K, "classic1k"}, {CardKind::Classic4K, "classic4k"},
    {CardKind::Ultralight, "ultralight"}, {CardKind::Dual, "dual"},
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

std::unique_ptr<Card> MakeCard(CardKind kind) {
    switch (kind) {
    case CardKind::Classic1K:
        return std::make_unique<ClassicCard>(MakeIdentity(kClassic1KAtqa, kClassic1KSak, kClassic1KUid),
                                             ClassicSize::k1K, kManufacturerData);
    case CardKind::Classic4K:
        return std::make_unique<ClassicCard>(MakeIdentity(kClassic4KAtqa, kClassic4KSak, kClassic4KUid),
                                             ClassicSize::k4K, kManufacturerData);
    case CardKind::Ultralight:
        return std::make_unique<UltralightCard>(MakeIdentity(kUltralightAtqa, kUltralightSak, kUltralightUid));
    case CardKind::Dual:
        return std::make_unique<DualCard>(MakeIdentity(kDualAtqa, kDualSak, kDualUid), kManufacturerData);
    case CardKind::None:
        break;
    }
    return nullptr;
}

}  // namespace sim
