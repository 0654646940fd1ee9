// SPDX-License-Identifier: Apache-2.0
// The card kind each SAK stands for, with the ATQA and ATS where they
// decide. Unless a row says otherwise its source is NXP's application note
// AN10833 "MIFARE type identification procedure" (Rev. 3.7, 10 August
// 2021), section 2.2 "Using the ISO activation parameters": the SAK
// decoding (bits 1, 4, 5 and 6 as ISO/IEC 14443-3 numbers them: 0x01, 0x08,
// 0x10, 0x20) and its list of SAK values per product.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "card/identification.h"
#include "tests/support/hex_bytes.h"

namespace card {
namespace {

using testing_support::Bytes;

struct Row {
    uint8_t sak;
    std::optional<uint16_t> atqa;
    const char* ats;  // hex, TL first; "" when the card was not activated
    Family family;
    Memory memory;
    int units;  // Classic sectors or Ultralight pages; 0 without memory
    bool iso14443_4;
};

// The sectors or pages a reader may name on this card.
int Units(const CardType& type) {
    switch (type.memory) {
    case Memory::Classic: return ClassicLayout(type.classicSize).SectorCount();
    case Memory::Ultralight: return type.ultralightPages;
    case Memory::None: return 0;
    }
    return -1;
}

TEST(Identify, SakValuesOfTheTypeIdentificationProcedure) {
    const Row rows[] = {
        // 00: the Ultralight family: Ultralight, Ultralight C, Ultralight EV1,
        // NTAG21x, all with ATQA 0044. The SAK cannot tell them apart;
        // GET_VERSION (60) would (EV1 and NTAG answer it, Ultralight and C
        // do not), and only a C answers AUTHENTICATE (1A). Answered: the
        // family, with the 16 pages every member has.
        {0x00, std::nullopt, "", Family::Ultralight, Memory::Ultralight, 16, false},
        {0x00, 0x0044, "", Family::Ultralight, Memory::Ultralight, 16, false},
        // 08: MIFARE Classic 1K (4-byte UID ATQA 0004, 7-byte 0044); also
        // MIFARE Plus 2K in security level 1, which answers as a Classic 1K
        // in its first 16 sectors. Answered: Classic 1K.
        {0x08, 0x0004, "", Family::Classic1K, Memory::Classic, 16, false},
        {0x08, 0x0044, "", Family::Classic1K, Memory::Classic, 16, false},
        // 09: MIFARE Mini, 5 sectors (320 bytes).
        {0x09, 0x0004, "", Family::ClassicMini, Memory::Classic, 5, false},
        // 10, 11: MIFARE Plus 2K and 4K in security level 2: AES
        // authentication only, so no Classic memory for these readers.
        {0x10, 0x0004, "", Family::Plus2KSl2, Memory::None, 0, false},
        {0x11, 0x0002, "", Family::Plus4KSl2, Memory::None, 0, false},
        // 18: MIFARE Classic 4K (ATQA 0002); also MIFARE Plus 4K in security
        // level 1. 40 sectors.
        {0x18, 0x0002, "", Family::Classic4K, Memory::Classic, 40, false},
        // 19: MIFARE Classic 2K, 32 sectors of 4 blocks.
        {0x19, 0x0002, "", Family::Classic2K, Memory::Classic, 32, false},
        // 20: an ISO/IEC 14443-4 card: MIFARE DESFire (ATQA 0344), MIFARE
        // Plus in security level 3, or any other smart card. The SAK alone
        // cannot tell: the ATQA 0344 says DESFire, the ATS historical bytes
        // C1 05 2F 2F say MIFARE Plus; DESFire's GET_VERSION (60) would give
        // its memory. Answered: the protocol, no memory.
        {0x20, std::nullopt, "", Family::Iso14443_4, Memory::None, 0, true},
        {0x20, 0x0344, "06 75 77 81 02 80", Family::Desfire, Memory::None, 0, true},
        {0x20, 0x0004, "0C 75 77 80 02 C1 05 2F 2F 01 BC D6", Family::PlusSl3, Memory::None, 0, true},
        {0x20, 0x0004, "0D 78 80 81 02 54 45 4C 56 4F 52 49 4E", Family::Iso14443_4, Memory::None, 0, true},
        // 28, 38: a smart card (SmartMX) with MIFARE Classic 1K or 4K
        // emulation: the Classic value plus 20 (ISO/IEC 14443-4).
        {0x28, 0x0004, "", Family::Classic1K, Memory::Classic, 16, true},
        {0x38, 0x0002, "", Family::Classic4K, Memory::Classic, 40, true},
        // 88, 98: not NXP values. Bit 8 (0x80) is reserved in ISO/IEC
        // 14443-3; Classic-compatible chips of other makers set it (88:
        // Infineon's Classic 1K compatible chip, as public SAK tables list
        // it). The MIFARE bits decide: Classic 1K and Classic 4K.
        {0x88, 0x0004, "", Family::Classic1K, Memory::Classic, 16, false},
        {0x98, 0x0002, "", Family::Classic4K, Memory::Classic, 40, false},
    };
    for (const Row& r : rows) {
        const auto ats = Bytes(r.ats);
        const CardType type = Identify(r.sak, r.atqa, ats);
        SCOPED_TRACE(testing::Message() << "SAK " << std::hex << int{r.sak} << " ATS " << r.ats);
        EXPECT_EQ(type.family, r.family);
        EXPECT_EQ(type.memory, r.memory);
        EXPECT_EQ(Units(type), r.units);
        EXPECT_EQ(type.iso14443_4, r.iso14443_4);
    }
}

// SAKs that name no card this project knows offer no memory: a reader must
// not send Ultralight commands to them.
TEST(Identify, AnythingElseIsUnknownNotUltralight) {
    struct Case {
        uint8_t sak;
        const char* why;
    };
    const Case cases[] = {
        {0x01, "bit 1 alone: not decoded by the SAK (AN10833 rev. 3.3 adds a TNP3xxx with SAK 01, ATQA 0F01)"},
        {0x04, "cascade bit: the UID is not complete, so this is no final SAK (ISO/IEC 14443-3)"},
        {0x0C, "cascade bit with a Classic value"},
        {0x02, "reserved bit (ISO/IEC 14443-3)"},
        {0x40, "ISO/IEC 18092 (NFC-DEP) only"},
        {0x80, "reserved bit alone"},
    };
    for (const Case& c : cases) {
        const CardType type = Identify(c.sak);
        EXPECT_EQ(type.family, Family::Unknown) << c.why;
        EXPECT_EQ(type.memory, Memory::None) << c.why;
        EXPECT_FALSE(type.iso14443_4) << c.why;
    }
}

// A family told by other means than the SAK (a PC/SC reader names its card
// in the ATR): the Ultralight C's 48 pages, the others as Identify has them.
TEST(Describe, FamiliesToldByName) {
    EXPECT_EQ(Describe(Family::UltralightC).ultralightPages, 48);
    EXPECT_EQ(Describe(Family::UltralightC).memory, Memory::Ultralight);
    EXPECT_EQ(Describe(Family::Classic4K).memoryBytes, Identify(0x18).memoryBytes);
    EXPECT_TRUE(Describe(Family::Classic1K, true).iso14443_4);
    EXPECT_TRUE(Describe(Family::Desfire).iso14443_4);
}

}  // namespace
}  // namespace card
