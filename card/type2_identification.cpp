// SPDX-License-Identifier: Apache-2.0
#include "card/type2_identification.h"

#include "card/commands.h"
#include "card/type2_family.h"

namespace card {

namespace {

constexpr size_t kVersionLength = 8;
constexpr size_t kAuthenticateAnswerLength = 9;
// GET_VERSION's bytes that name a family: vendor, product type, storage size.
constexpr size_t kVersionVendor = 1;
constexpr size_t kVersionProduct = 2;
constexpr size_t kVersionStorage = 6;

// The family whose page count is pages (the counts are all distinct); null
// for none.
const Type2Layout* LayoutWithPages(int pages) {
    for (const Type2Layout& layout : Type2Layouts()) {
        if (layout.pages == pages) {
            return &layout;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Family> FamilyFromGetVersion(std::span<const uint8_t> answer) {
    if (answer.size() != kVersionLength) {
        return std::nullopt;
    }
    for (const Type2Layout& layout : Type2Layouts()) {
        if (!layout.version) {
            continue;
        }
        const Type2Version& version = *layout.version;
        if (answer[kVersionVendor] == version[kVersionVendor] && answer[kVersionProduct] == version[kVersionProduct] &&
            answer[kVersionStorage] == version[kVersionStorage]) {
            return layout.family;
        }
    }
    return std::nullopt;
}

std::optional<Family> Type2FamilyWithPages(int pages) {
    const Type2Layout* layout = LayoutWithPages(pages);
    return layout != nullptr ? std::optional(layout->family) : std::nullopt;
}

int Type2ReadablePages(int pages) {
    const Type2Layout* layout = LayoutWithPages(pages);
    return layout != nullptr ? layout->readablePages : pages;
}

std::optional<CardType> IdentifyType2ByReads(Type2PageReader& reader) {
    // Every card behind SAK 00 has the plain Ultralight's pages.
    const auto layouts = Type2Layouts();
    Family known = layouts.front().family;
    for (const Type2Layout& layout : layouts.subspan(1)) {
        const Type2PageReader::Outcome outcome = reader.ReadPage(layout.readablePages - 1);
        if (outcome == Type2PageReader::Outcome::Lost) {
            return std::nullopt;
        }
        if (outcome == Type2PageReader::Outcome::Refused) {
            if (!reader.Reselect()) {
                return std::nullopt;
            }
            break;
        }
        known = layout.family;
    }
    return Describe(known);
}

std::optional<CardType> IdentifyType2(Type2Probe& probe) {
    const uint8_t getVersion[] = {kGetVersion};
    if (const auto version = probe.Transceive(getVersion)) {
        // The card answered and is still selected.
        const auto family = FamilyFromGetVersion(*version);
        return Describe(family.value_or(Family::Ultralight));
    }
    // No GET_VERSION: the card went back to idle.
    if (!probe.Reselect()) {
        return std::nullopt;
    }
    const uint8_t authenticate[] = {kUltralightCAuthenticate, 0x00};
    const auto challenge = probe.Transceive(authenticate);
    const bool ultralightC = challenge && challenge->size() == kAuthenticateAnswerLength &&
                             (*challenge)[0] == kUltralightCAdditionalFrame;
    // Either halfway through an authentication or idle again.
    if (!probe.Reselect()) {
        return std::nullopt;
    }
    return Describe(ultralightC ? Family::UltralightC : Family::Ultralight);
}

}  // namespace card
