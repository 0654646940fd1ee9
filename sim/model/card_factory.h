// The card kinds the simulated reader can hold, their names and their fixed
// identities, and the factory that makes a factory-fresh card of each kind.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "sim/model/card.h"

namespace sim {

enum class CardKind { Classic1K, Classic4K, Ultralight, Dual, DesfireEv1_2K, DesfireEv1_4K, DesfireEv1_8K, None };

// "classic1k", "classic4k", "ultralight", "dual", "desfire-ev1-2k",
// "desfire-ev1-4k", "desfire-ev1-8k", "none", any case.
std::optional<CardKind> ParseCardKind(std::string_view name);
std::string_view CardKindName(CardKind kind);

// Fixed identities so that every run sees the same cards.
inline constexpr uint16_t kClassic1KAtqa = 0x0004;
inline constexpr uint8_t kClassic1KSak = 0x08;
inline constexpr std::array<uint8_t, 4> kClassic1KUid{0x3A, 0x51, 0x7C, 0x92};

inline constexpr uint16_t kClassic4KAtqa = 0x0002;
inline constexpr uint8_t kClassic4KSak = 0x18;
inline constexpr std::array<uint8_t, 4> kClassic4KUid{0x4B, 0x62, 0x8D, 0xA3};

inline constexpr uint16_t kUltralightAtqa = 0x0044;
inline constexpr uint8_t kUltralightSak = 0x00;
inline constexpr std::array<uint8_t, 7> kUltralightUid{0x04, 0x2F, 0x6A, 0x81, 0xC5, 0x3D, 0x90};

inline constexpr uint16_t kDualAtqa = 0x0004;
inline constexpr uint8_t kDualSak = 0x28;
inline constexpr std::array<uint8_t, 4> kDualUid{0x5C, 0x73, 0x9E, 0xB4};

// Every DESFire EV1 kind: double-size UID (ATQA 0344), SAK 20.
inline constexpr uint16_t kDesfireAtqa = 0x0344;
inline constexpr uint8_t kDesfireSak = 0x20;
inline constexpr std::array<uint8_t, 7> kDesfireUid{0x04, 0x52, 0x7B, 0x1A, 0xE2, 0x4C, 0x80};

// Bytes 8-15 of a Classic card's block 0.
inline constexpr std::array<uint8_t, 8> kManufacturerData{'T', 'L', 'V', 'S', 'I', 'M', '0', '1'};

// A factory-fresh card of that kind; nullptr for None.
std::unique_ptr<Card> MakeCard(CardKind kind);
// The same kind of card with another UID, 4, 7 or 10 bytes (an Ultralight
// and a DESFire always have 7). The ATQA's UID size bits follow the length, as on such
// cards. nullptr for None, a UID length the kind cannot have, or a UID no
// card has (ValidUid: a single-size UID never begins with the cascade tag 88).
std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid);
// The same with the card's random source seeded with seed (a card with an
// ISO/IEC 7816-4 application; the others have none); an empty uid keeps the
// kind's own.
std::unique_ptr<Card> MakeCard(CardKind kind, std::span<const uint8_t> uid, uint32_t seed);

}  // namespace sim
