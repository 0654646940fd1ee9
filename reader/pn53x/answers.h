// SPDX-License-Identifier: Apache-2.0
// The PN53x answers both sides read: InListPassiveTarget's type A target
// data (built by the virtual reader's chip, decoded by the PC/SC library's
// direct-transmit path) and the status byte that opens most answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pn53x {

// One type A target as InListPassiveTarget lists it:
// Tg SENS_RES(2, most significant first) SEL_RES NFCIDLength NFCID [ATS, TL first].
struct TypeATarget {
    uint8_t number = 1;  // Tg
    uint16_t atqa = 0;
    uint8_t sak = 0;
    std::vector<uint8_t> uid;  // 4, 7 or 10 bytes
    std::vector<uint8_t> ats;  // empty when the target gave none
};

// D5 4B NbTg [targets...].
std::vector<uint8_t> InListPassiveTargetAnswer(std::span<const TypeATarget> targets);

// The targets of a D5 4B answer (empty: no target in the field); nothing
// when the answer is malformed: not D5 4B, a UID length other than 4, 7 or
// 10, or an ATS whose TL does not fit. An ATS follows a target whose SAK
// says ISO/IEC 14443-4 (bit 6 of 0x20) when bytes remain.
std::optional<std::vector<TypeATarget>> DecodeInListPassiveTarget(std::span<const uint8_t> answer);

// The error code of the status byte at the given offset of an answer
// (D5 xx Status ...): nothing when the answer is too short.
std::optional<uint8_t> AnswerError(std::span<const uint8_t> answer, size_t offset = 2);

}  // namespace pn53x
