// SPDX-License-Identifier: Apache-2.0
// Card kinds by name, and the factory that makes a factory-fresh card of a
// kind from the registry (card_kinds.h).
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "sim/model/card.h"
#include "sim/model/card_kinds.h"

namespace sim {

// A card kind: a name in the registry. The constants name the kinds code
// refers to; any other registered kind is CardKind{"its-name"}.
class CardKind {
public:
    constexpr explicit CardKind(std::string_view name) : name_(name) {}
    constexpr std::string_view Name() const { return name_; }
    friend constexpr bool operator==(CardKind, CardKind) = default;

    static const CardKind Classic1K;
    static const CardKind Classic4K;
    static const CardKind Ultralight;
    static const CardKind Dual;
    static const CardKind UltralightC;
    static const CardKind UltralightEv1_11;
    static const CardKind UltralightEv1_21;
    static const CardKind Ntag213;
    static const CardKind Ntag215;
    static const CardKind Ntag216;
    static const CardKind DesfireEv1_2K;
    static const CardKind DesfireEv1_4K;
    static const CardKind DesfireEv1_8K;
    static const CardKind None;  // an empty reader

private:
    std::string_view name_;
};

inline constexpr CardKind CardKind::Classic1K{"classic1k"};
inline constexpr CardKind CardKind::Classic4K{"classic4k"};
inline constexpr CardKind CardKind::Ultralight{"ultralight"};
inline constexpr CardKind CardKind::Dual{"dual"};
inline constexpr CardKind CardKind::UltralightC{"ultralight-c"};
inline constexpr CardKind CardKind::UltralightEv1_11{"ultralight-ev1-11"};
inline constexpr CardKind CardKind::UltralightEv1_21{"ultralight-ev1-21"};
inline constexpr CardKind CardKind::Ntag213{"ntag213"};
inline constexpr CardKind CardKind::Ntag215{"ntag215"};
inline constexpr CardKind CardKind::Ntag216{"ntag216"};
inline constexpr CardKind CardKind::DesfireEv1_2K{"desfire-ev1-2k"};
inline constexpr CardKind CardKind::DesfireEv1_4K{"desfire-ev1-4k"};
inline constexpr CardKind CardKind::DesfireEv1_8K{"desfire-ev1-8k"};
inline constexpr CardKind CardKind::None{"none"};

// Its name, for test output.
std::ostream& operator<<(std::ostream& out, CardKind kind);

// The registered kind of that name, in any case (its name as registered).
std::optional<CardKind> ParseCardKind(std::string_view name);
std::string_view CardKindName(CardKind kind);

// A factory-fresh card of that kind; nullptr for None or a kind not
// registered.
std::unique_ptr<Card> MakeCard(CardKind kind);
// The same kind of card with another UID, of a length the kind can have
// (an Ultralight always has 7). The ATQA's UID size bits follow the length,
// as on such cards. nullptr for None, a UID length the kind cannot have, or
// a UID no card has (ValidUid: a single-size UID never begins with the
// cascade tag 88).
std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid);
// The same with the card's random source seeded with seed (a card with an
// ISO/IEC 7816-4 application; the others have none); an empty uid keeps the
// kind's own.
std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid, uint32_t seed);

// Whether a card of the kind can have a UID of that many bytes.
bool KindTakesUidLength(const CardKindEntry& kind, size_t length);

}  // namespace sim
