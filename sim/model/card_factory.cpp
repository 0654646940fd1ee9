// SPDX-License-Identifier: Apache-2.0
#include "sim/model/card_factory.h"

#include <ostream>

#include "sim/model/iso7816_app.h"

namespace sim {

std::optional<CardKind> ParseCardKind(std::string_view name) {
    if (const CardKindEntry* entry = FindCardKind(name)) {
        return CardKind{entry->name};
    }
    return std::nullopt;
}

std::string_view CardKindName(CardKind kind) { return kind.Name(); }

std::ostream& operator<<(std::ostream& out, CardKind kind) { return out << kind.Name(); }

bool KindTakesUidLength(const CardKindEntry& kind, size_t length) {
    switch (length) {
    case 4: return (kind.uidLengths & kUid4) != 0;
    case 7: return (kind.uidLengths & kUid7) != 0;
    case 10: return (kind.uidLengths & kUid10) != 0;
    default: return false;
    }
}

std::unique_ptr<Card> MakeCard(CardKind kind) { return MakeCard(kind, {}, Iso7816App::kDefaultSeed); }

std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid) {
    return MakeCard(kind, uid, Iso7816App::kDefaultSeed);
}

std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid, uint32_t seed) {
    const CardKindEntry* entry = FindCardKind(kind.Name());
    if (entry == nullptr || entry->make == nullptr) {
        return nullptr;
    }
    CardIdentity identity{entry->atqa, entry->sak, std::vector<uint8_t>(entry->uid.begin(), entry->uid.end())};
    if (!uid.empty()) {
        if (!KindTakesUidLength(*entry, uid.size()) || !ValidUid(uid)) {
            return nullptr;
        }
        // ATQA bits 7-6: UID size (00 single, 01 double, 10 triple).
        const uint16_t sizeBits = uid.size() == 4 ? 0x0000 : uid.size() == 7 ? 0x0040 : 0x0080;
        identity.uid.assign(uid.begin(), uid.end());
        identity.atqa = static_cast<uint16_t>((identity.atqa & ~0x00C0) | sizeBits);
    }
    return entry->make(std::move(identity), seed);
}

}  // namespace sim
