// SPDX-License-Identifier: Apache-2.0
#include "sim/model/card_kinds.h"

#include <array>
#include <cctype>

#include "sim/model/classic_card.h"
#include "sim/model/desfire/desfire_card.h"
#include "sim/model/dual_card.h"
#include "sim/model/iso7816_app.h"
#include "sim/model/ntag424/ntag424_card.h"
#include "sim/model/type2_card.h"

namespace sim {

namespace {

// Fixed identities so that every run sees the same cards.
constexpr std::array<uint8_t, 4> kClassic1KUid{0x3A, 0x51, 0x7C, 0x92};
constexpr std::array<uint8_t, 4> kClassic4KUid{0x4B, 0x62, 0x8D, 0xA3};
constexpr std::array<uint8_t, 7> kUltralightUid{0x04, 0x2F, 0x6A, 0x81, 0xC5, 0x3D, 0x90};
constexpr std::array<uint8_t, 4> kDualUid{0x5C, 0x73, 0x9E, 0xB4};
// Type 2 cards: NXP's 7-byte UIDs (UID0 = 04).
constexpr std::array<uint8_t, 7> kNtag213Uid{0x04, 0x13, 0x21, 0x5A, 0x6B, 0x7C, 0x80};
constexpr std::array<uint8_t, 7> kNtag215Uid{0x04, 0x15, 0x21, 0x5A, 0x6B, 0x7C, 0x81};
constexpr std::array<uint8_t, 7> kNtag216Uid{0x04, 0x16, 0x21, 0x5A, 0x6B, 0x7C, 0x82};
constexpr std::array<uint8_t, 7> kUltralightEv1_11Uid{0x04, 0xE1, 0x11, 0x3C, 0x4D, 0x5E, 0x83};
constexpr std::array<uint8_t, 7> kUltralightEv1_21Uid{0x04, 0xE1, 0x21, 0x3C, 0x4D, 0x5E, 0x84};
constexpr std::array<uint8_t, 7> kUltralightCUid{0x04, 0xC0, 0x01, 0x3C, 0x4D, 0x5E, 0x85};
constexpr std::array<uint8_t, 7> kDesfireUid{0x04, 0x52, 0x7B, 0x1A, 0xE2, 0x4C, 0x80};

// Bytes 8-15 of a Classic card's block 0.
constexpr std::array<uint8_t, 8> kManufacturerData{'T', 'L', 'V', 'S', 'I', 'M', '0', '1'};

std::unique_ptr<Card> MakeClassic1K(CardIdentity identity, uint32_t) {
    return std::make_unique<ClassicCard>(std::move(identity), card::ClassicSize::k1K, kManufacturerData);
}
std::unique_ptr<Card> MakeClassic4K(CardIdentity identity, uint32_t) {
    return std::make_unique<ClassicCard>(std::move(identity), card::ClassicSize::k4K, kManufacturerData);
}
template <card::Type2Family family>
std::unique_ptr<Card> MakeType2(CardIdentity identity, uint32_t) {
    return std::make_unique<Type2Card>(std::move(identity), family);
}
std::unique_ptr<Card> MakeDual(CardIdentity identity, uint32_t seed) {
    return std::make_unique<DualCard>(std::move(identity), kManufacturerData, seed);
}

template <desfire::Storage storage>
std::unique_ptr<Card> MakeDesfire(CardIdentity identity, uint32_t seed) {
    return std::make_unique<DesfireCard>(std::move(identity), storage, seed);
}

const CardKindEntry kKinds[] = {
    {"classic1k", "MIFARE Classic 1K, 16 sectors of 4 blocks", 0x0004, 0x08, kClassic1KUid, kAnyUid,
     MakeClassic1K},
    {"classic4k", "MIFARE Classic 4K, 32 sectors of 4 blocks and 8 of 16", 0x0002, 0x18, kClassic4KUid,
     kAnyUid, MakeClassic4K},
    {"ultralight", "MIFARE Ultralight, 16 pages", 0x0044, 0x00, kUltralightUid, kUid7,
     MakeType2<card::Type2Family::Ultralight>},
    {"ultralight-c", "MIFARE Ultralight C, 48 pages, 3DES authentication", 0x0044, 0x00, kUltralightCUid, kUid7,
     MakeType2<card::Type2Family::UltralightC>},
    {"ultralight-ev1-11", "MIFARE Ultralight EV1 MF0UL11, 20 pages, password, 3 counters", 0x0044, 0x00,
     kUltralightEv1_11Uid, kUid7, MakeType2<card::Type2Family::UltralightEv1_11>},
    {"ultralight-ev1-21", "MIFARE Ultralight EV1 MF0UL21, 41 pages, password, 3 counters", 0x0044, 0x00,
     kUltralightEv1_21Uid, kUid7, MakeType2<card::Type2Family::UltralightEv1_21>},
    {"ntag213", "NTAG213, 45 pages (144 bytes of user memory), password, NFC counter", 0x0044, 0x00, kNtag213Uid,
     kUid7, MakeType2<card::Type2Family::Ntag213>},
    {"ntag215", "NTAG215, 135 pages (504 bytes of user memory), password, NFC counter", 0x0044, 0x00, kNtag215Uid,
     kUid7, MakeType2<card::Type2Family::Ntag215>},
    {"ntag216", "NTAG216, 231 pages (888 bytes of user memory), password, NFC counter", 0x0044, 0x00, kNtag216Uid,
     kUid7, MakeType2<card::Type2Family::Ntag216>},
    {"dual", "Classic 1K memory and ISO/IEC 14443-4 with an APDU application", 0x0004, 0x28, kDualUid,
     kAnyUid, MakeDual},
    {"desfire-ev1-2k", "MIFARE DESFire EV1 2K as delivered: PICC master key 16 x 00, no applications", 0x0344, 0x20,
     kDesfireUid, kUid7, MakeDesfire<desfire::Storage::k2K>},
    {"desfire-ev1-4k", "MIFARE DESFire EV1 4K as delivered", 0x0344, 0x20, kDesfireUid, kUid7,
     MakeDesfire<desfire::Storage::k4K>},
    {"desfire-ev1-8k", "MIFARE DESFire EV1 8K as delivered", 0x0344, 0x20, kDesfireUid, kUid7,
     MakeDesfire<desfire::Storage::k8K>},
    {"ntag424-dna", "NTAG 424 DNA as delivered: five AES keys 16 x 00, SUN messages (SDM) once enabled", 0x0344, 0x20,
     Ntag424Card::kUid, kUid7, MakeNtag424Card},
    {"none", "no card: an empty reader", 0, 0, {}, 0, nullptr},
};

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

}  // namespace sim
