// SPDX-License-Identifier: Apache-2.0
#include "card/type2_identification.h"

#include <array>
#include <utility>

#include "card/commands.h"
#include "card/type2_family.h"

namespace card {

namespace {

constexpr uint8_t kProductUltralight = 0x03;
constexpr uint8_t kProductNtag = 0x04;
constexpr size_t kVersionLength = 8;
constexpr size_t kAuthenticateAnswerLength = 9;

// Every Type 2 family, in rising order of its readable pages.
constexpr std::array<std::pair<Family, Type2Family>, 7> kType2Families{{
    {Family::Ultralight, Type2Family::Ultralight},
    {Family::UltralightEv1_11, Type2Family::UltralightEv1_11},
    {Family::UltralightEv1_21, Type2Family::UltralightEv1_21},
    {Family::UltralightC, Type2Family::UltralightC},
    {Family::Ntag213, Type2Family::Ntag213},
    {Family::Ntag215, Type2Family::Ntag215},
    {Family::Ntag216, Type2Family::Ntag216},
}};

}  // namespace

std::optional<Family> FamilyFromGetVersion(std::span<const uint8_t> answer) {
    if (answer.size() != kVersionLength || answer[1] != kVendorNxp) {
        return std::nullopt;
    }
    const uint8_t storage = answer[6];
    if (answer[2] == kProductUltralight) {
        switch (storage) {
        case 0x0B: return Family::UltralightEv1_11;
        case 0x0E: return Family::UltralightEv1_21;
        default: return std::nullopt;
        }
    }
    if (answer[2] == kProductNtag) {
        switch (storage) {
        case 0x0F: return Family::Ntag213;
        case 0x11: return Family::Ntag215;
        case 0x13: return Family::Ntag216;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

namespace {

// The family whose page count is pages (the counts are all distinct); null
// for none.
const std::pair<Family, Type2Family>* FamilyWithPages(int pages) {
    for (const auto& entry : kType2Families) {
        if (LayoutOf(entry.second).pages == pages) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Family> Type2FamilyWithPages(int pages) {
    const auto* entry = FamilyWithPages(pages);
    return entry != nullptr ? std::optional(entry->first) : std::nullopt;
}

int Type2ReadablePages(int pages) {
    const auto* entry = FamilyWithPages(pages);
    return entry != nullptr ? LayoutOf(entry->second).readablePages : pages;
}

std::optional<CardType> IdentifyType2ByReads(Type2PageReader& reader) {
    // Every card behind SAK 00 has the plain Ultralight's pages.
    Family known = kType2Families.front().first;
    for (size_t i = 1; i < kType2Families.size(); ++i) {
        const auto& [family, type2] = kType2Families[i];
        const Type2PageReader::Outcome outcome = reader.ReadPage(LayoutOf(type2).readablePages - 1);
        if (outcome == Type2PageReader::Outcome::Lost) {
            return std::nullopt;
        }
        if (outcome == Type2PageReader::Outcome::Refused) {
            if (!reader.Reselect()) {
                return std::nullopt;
            }
            break;
        }
        known = family;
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
                             (*challenge)[0] == kUltralightCAuthenticateAnswer;
    // Either halfway through an authentication or idle again.
    if (!probe.Reselect()) {
        return std::nullopt;
    }
    return Describe(ultralightC ? Family::UltralightC : Family::Ultralight);
}

}  // namespace card
