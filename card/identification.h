// SPDX-License-Identifier: Apache-2.0
// What kind of card answered: from its SAK, with its ATQA and ATS where the
// reader knows them. One function for every reader library, the virtual
// reader and the trace library, so that the same card is the same kind
// everywhere.
//
// The SAK alone cannot tell every card apart (the MIFARE type
// identification procedure recommends GET_VERSION where the card has it):
// SAK 00 is the whole Ultralight family (Ultralight, Ultralight C, EV1,
// NTAG21x), SAK 20 any ISO/IEC 14443-4 card. The answer is then the family,
// with the memory every member has for certain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "card/classic_layout.h"

namespace card {

enum class Family : uint8_t {
    Unknown,      // a SAK this project does not know: no memory is offered
    Ultralight,   // SAK 00: Ultralight family, the plain Ultralight's 16 pages
    UltralightC,  // told apart by means other than the SAK (type2_identification.h, a PC/SC card name)
    UltralightEv1_11,  // MF0UL11, told apart by GET_VERSION (type2_identification.h)
    UltralightEv1_21,  // MF0UL21
    Ntag213,
    Ntag215,
    Ntag216,
    ClassicMini,
    Classic1K,
    Classic2K,
    Classic4K,
    Plus2KSl2,    // MIFARE Plus in security level 2: a Classic layout reached with
    Plus4KSl2,    // AES authentication only, so no memory a reader here can use
    Desfire,
    PlusSl3,
    Iso14443_4,   // any other ISO/IEC 14443-4 card
};

// The memory a reader here reaches with MIFARE commands.
enum class Memory : uint8_t { None, Classic, Ultralight };

struct CardType {
    Family family = Family::Unknown;
    std::string_view name = "unknown card";
    Memory memory = Memory::None;
    ClassicSize classicSize = ClassicSize::k1K;  // Classic memory only
    int ultralightPages = 0;                     // Ultralight memory only
    int memoryBytes = 0;                         // 0 where these bytes do not tell it
    bool iso14443_4 = false;                     // the card also speaks ISO/IEC 14443-4
};

// sak: the last cascade level's SAK. atqa: as ISO/IEC 14443-3 writes it
// (0x0344: byte 2 first), when the reader told it. ats: TL first, when the
// card was activated.
CardType Identify(uint8_t sak, std::optional<uint16_t> atqa = std::nullopt, std::span<const uint8_t> ats = {});

// Whether the first frame of a GetVersion answer (its 7 data bytes: vendor,
// type, subtype, hardware version, storage size, protocol) is a MIFARE
// DESFire's: vendor 04 (NXP), type 01. A reader that sees neither the ATQA
// nor the whole ATS asks the card (wrapped: 90 60 00 00 00).
bool DesfireHardwareVersion(std::span<const uint8_t> firstFrame);

// What a family is, for a reader that told the family itself (a PC/SC
// storage card's name).
CardType Describe(Family family, bool iso14443_4 = false);

}  // namespace card
