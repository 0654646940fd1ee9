// SPDX-License-Identifier: Apache-2.0
// Which registry kinds answer without a status word: a DESFire takes its
// native commands unwrapped and answers them with its status byte first, so
// the targets' rule "every honest answer ends with a status word" leaves it
// out. Told by the kind's identity, as a reader tells it.
#pragma once

#include "card/identification.h"
#include "card/card_kinds.h"

namespace fuzz {

inline bool AnswersNatively(const card::CardKindEntry& kind) {
    return card::Identify(kind.sak, kind.atqa).family == card::Family::Desfire;
}

}  // namespace fuzz
