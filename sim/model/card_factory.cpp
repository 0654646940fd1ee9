// SPDX-License-Identifier: Apache-2.0
#include "sim/model/card_factory.h"

#include <array>
#include <ostream>

#include "sim/model/classic_card.h"
#include "sim/model/desfire/desfire_card.h"
#include "sim/model/dual_card.h"
#include "sim/model/iso7816_app.h"
#include "sim/model/ntag424/ntag424_card.h"
#include "sim/model/type2_card.h"

namespace sim {

namespace {

// Bytes 8-15 of a Classic card's block 0.
constexpr std::array<uint8_t, 8> kManufacturerData{'T', 'L', 'V', 'S', 'I', 'M', '0', '1'};

std::optional<desfire::Storage> DesfireStorage(int bytes) {
    switch (bytes) {
    case 2048: return desfire::Storage::k2K;
    case 4096: return desfire::Storage::k4K;
    case 8192: return desfire::Storage::k8K;
    default: return std::nullopt;
    }
}

// The simulated card that plays the kind, by the registry's model and family.
std::unique_ptr<Card> MakeModel(const card::CardKindEntry& kind, CardIdentity identity, uint32_t seed) {
    switch (kind.model) {
    case card::CardModel::None:
        return nullptr;
    case card::CardModel::Classic:
        return std::make_unique<ClassicCard>(std::move(identity), card::Describe(kind.family).classicSize,
                                             kManufacturerData);
    case card::CardModel::Type2:
        return std::make_unique<Type2Card>(std::move(identity), kind.family);
    case card::CardModel::Dual:
        return std::make_unique<DualCard>(std::move(identity), kManufacturerData, seed);
    case card::CardModel::Desfire:
        if (const auto storage = DesfireStorage(kind.memoryBytes)) {
            return std::make_unique<DesfireCard>(std::move(identity), *storage, seed);
        }
        return nullptr;
    case card::CardModel::Ntag424:
        return MakeNtag424Card(std::move(identity), seed);
    }
    return nullptr;
}

}  // namespace

std::optional<CardKind> ParseCardKind(std::string_view name) {
    if (const card::CardKindEntry* entry = card::FindCardKind(name)) {
        return CardKind{entry->name};
    }
    return std::nullopt;
}

std::string_view CardKindName(CardKind kind) { return kind.Name(); }

std::ostream& operator<<(std::ostream& out, CardKind kind) { return out << kind.Name(); }

std::unique_ptr<Card> MakeCard(CardKind kind) { return MakeCard(kind, {}, Iso7816App::kDefaultSeed); }

std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid) {
    return MakeCard(kind, uid, Iso7816App::kDefaultSeed);
}

std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid, uint32_t seed) {
    const card::CardKindEntry* entry = card::FindCardKind(kind.Name());
    if (entry == nullptr || entry->model == card::CardModel::None) {
        return nullptr;
    }
    CardIdentity identity{entry->atqa, entry->sak, std::vector<uint8_t>(entry->uid.begin(), entry->uid.end())};
    if (!uid.empty()) {
        if (!card::KindTakesUidLength(*entry, uid.size()) || !ValidUid(uid)) {
            return nullptr;
        }
        // ATQA bits 7-6: UID size (00 single, 01 double, 10 triple).
        const uint16_t sizeBits = uid.size() == 4 ? 0x0000 : uid.size() == 7 ? 0x0040 : 0x0080;
        identity.uid.assign(uid.begin(), uid.end());
        identity.atqa = static_cast<uint16_t>((identity.atqa & ~0x00C0) | sizeBits);
    }
    return MakeModel(*entry, std::move(identity), seed);
}

}  // namespace sim
