// SPDX-License-Identifier: Apache-2.0
// Card kinds by name, and the factory that makes a factory-fresh card of a
// kind of the card registry (card/card_kinds.h): the registry's model and
// family say which simulated card plays it.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "card/card_kinds.h"
#include "sim/model/card.h"

namespace sim {

// A card kind: a name in the registry (card/card_kinds.txt), as
// CardKind{"ntag213"}; a name the registry lacks makes no card.
class CardKind {
public:
    constexpr explicit CardKind(std::string_view name) : name_(name) {}
    constexpr std::string_view Name() const { return name_; }
    friend constexpr bool operator==(CardKind, CardKind) = default;

private:
    std::string_view name_;
};

// Its name, for test output.
std::ostream& operator<<(std::ostream& out, CardKind kind);

// The registered kind of that name, in any case (its name as registered).
std::optional<CardKind> ParseCardKind(std::string_view name);
std::string_view CardKindName(CardKind kind);

// A factory-fresh card of that kind; nullptr for "none" or a kind not
// registered.
std::unique_ptr<Card> MakeCard(CardKind kind);
// The same kind of card with another UID, of a length the kind can have
// (an Ultralight always has 7). The ATQA's UID size bits follow the length,
// as on such cards. nullptr for "none", a UID length the kind cannot have, or
// a UID no card has (ValidUid: a single-size UID never begins with the
// cascade tag 88).
std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid);
// The same with the card's random source seeded with seed (a card with an
// ISO/IEC 7816-4 application; the others have none); an empty uid keeps the
// kind's own.
std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid, uint32_t seed);

}  // namespace sim
