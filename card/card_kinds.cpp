// SPDX-License-Identifier: Apache-2.0
#include "card/card_kinds.h"

#include <cctype>

namespace card {

namespace {

#include "card/card_kinds_table.inc"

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

}  // namespace

std::span<const CardKindEntry> CardKinds() { return kKinds; }

const CardKindEntry* FindCardKind(std::string_view name) {
    for (const auto& entry : kKinds) {
        if (EqualsIgnoringCase(name, entry.name)) {
            return &entry;
        }
    }
    return nullptr;
}

std::string CardKindChoices() {
    std::string text;
    const auto kinds = CardKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) {
            text += i + 1 == kinds.size() ? " or " : ", ";
        }
        text += kinds[i].name;
    }
    return text;
}

bool KindTakesUidLength(const CardKindEntry& kind, size_t length) {
    switch (length) {
    case 4: return (kind.uidLengths & kUid4) != 0;
    case 7: return (kind.uidLengths & kUid7) != 0;
    case 10: return (kind.uidLengths & kUid10) != 0;
    default: return false;
    }
}

}  // namespace card
