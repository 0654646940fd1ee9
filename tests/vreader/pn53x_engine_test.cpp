// SPDX-License-Identifier: Apache-2.0
// The PN53x command engine, frame by frame: scripts of host frames and the
// whole answers, each on a factory-fresh card, then the card state the
// frames leave behind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/model/card_factory.h"
#include "sim/model/classic_card.h"
#include "tests/vreader/engine_test_support.h"
#include "tests/vreader/exchange_transcript.h"
#include "vreader/engine/pn53x_engine.h"
#include "card/value_block.h"

namespace vreader::test {
namespace {

// Frames that recur: list one type A target, authenticate sector 1 of the
// Classic 1K with the transport key A.
constexpr const char* kList = "D4 4A 01 00";
constexpr const char* kClassicListed = "D5 4B 01 01 00 04 08 04 3A 51 7C 92";
constexpr const char* kAuthSector1 = "D4 40 01 60 04 FFFFFFFFFFFF 3A517C92";
constexpr const char* kDualAts = "0D 78 80 81 02 54 45 4C 56 4F 52 49 4E";

const Transcript kScripts[] = {
    {"ChipSetupAsTheHostDrivesIt", sim::CardKind{"dual"}, {
        {"D4 14 01", "D5 15"},
        {"D4 00 00 6C 69 62 6E 66 63", "D5 01 00 6C 69 62 6E 66 63"},
        {"D4 02", "D5 03 32 01 06 07"},
        {"D4 12 14", "D5 13"},
        {"D4 06 63 3C 63 3D", "D5 07 10 00"},
        {"D4 08 63 3D 07 63 02 80", "D5 09"},
        {"D4 06 63 3D 63 02 63 3C", "D5 07 07 80 10"},
        {"D4 32 05 FF 01 02", "D5 33"},
        {"D4 32 05 FF 01", "7F"},  // item 5 takes three settings
        {"D4 32 09 00", "7F"},     // no such item
        {"D4 16 F0", "D5 17 00"},
        {"D4 FE", "7F"},
        {"D4 06 63", "7F"},
        {"D5 02", "7F"},
        {"D4 14 00", "7F"},  // no SAM mode 0
    }},
    {"DiagnoseTestsAndGeneralStatus", sim::CardKind{"dual"}, {
        {"D4 00 01", "D5 01 00"},        // ROM
        {"D4 00 02", "D5 01 00"},        // RAM
        {"D4 00 07 00", "D5 01 00"},     // the antenna
        {"D4 00 04 01", "D5 01 80"},     // 128 FeliCa polls, 128 failures
        {"D4 00 05 00 00 00", ""},       // echo back: the chip answers the host no more
        {"D4 00 06", "D5 01 27"},        // presence of an ISO/IEC 14443-4 target: none listed
        {"D4 00 03", "7F"},
        {"D4 04", "D5 05 00 00 00 00"},  // no error, no external field, no target, SAM 00
        {kList, "D5 4B 01 01 00 04 28 04 5C 73 9E B4 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E"},
        {"D4 04", "D5 05 00 00 01 01 00 00 00 00"},
        {"D4 00 06", "D5 01 00"},        // the card answers the R(NAK)
        {"D4 44 01", "D5 45 00"},
        {"D4 00 06", "D5 01 01"},        // deselected: halted and silent
        {"D4 8C 00 08 00 12 34 56 40", "7F"},  // target mode is not emulated
        {"D4 86", "7F"},
    }},
    {"ListsAClassicByItsIdentity", sim::CardKind{"classic1k"}, {
        {kList, kClassicListed},
        {"D4 4A 01 03 00", "D5 4B 00"},  // type B finds nothing
        {"D4 4A 03 00", "7F"},           // at most two targets
        {"D4 4A 01 00 3A 51 7C", "7F"},  // initiator data: a whole UID
        {"D4 4A 01 00 3A 51 7C 92 00 00 00 00", "7F"},  // cascaded: levels but the last open with 88
        {kList, kClassicListed},
    }},
    {"DeselectedMifareTargetIsFoundAgain", sim::CardKind{"classic1k"}, {
        {kList, kClassicListed},
        {"D4 44 01", "D5 45 00"},                 // nothing goes over the air: still active
        {kList, kClassicListed},                  // REQA knocks it back to idle, the retry finds it
        {"D4 44 00", "D5 45 00"},
        {"D4 4A 01 00 3A 51 7C 92", kClassicListed},  // selected by its UID
        {"D4 4A 01 00 01 02 03 04", "D5 4B 00"},  // another card's UID
        {"D4 32 05 00 01 00", "D5 33"},           // no retries
        {kList, kClassicListed},                  // the failed select left it idle
        {kList, "D5 4B 00"},                      // one REQA to an active card finds nothing
        {kList, kClassicListed},
        {"D4 52 00", "D5 53 00"},
        {"D4 54 01", "D5 55 27"},                 // released: nothing to select
        {"D4 44 01", "D5 45 27"},
    }},
    {"AutoPollFindsTheCardByType", sim::CardKind{"dual"}, {
        {"D4 60 14 02 20 10", "D5 61 01 20 16 01 00 04 28 04 5C 73 9E B4 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E"},
        {"D4 60 14 02 11 12", "D5 61 00"},       // FeliCa only
        {"D4 60 14 02", "7F"},
    }},
    {"AutoPollTakesAClassicAsMifare", sim::CardKind{"classic1k"}, {
        {"D4 60 14 02 20 10", "D5 61 01 10 09 01 00 04 08 04 3A 51 7C 92"},
    }},
    {"ListsA14443_4CardWithItsAtsUnlessAutomaticRatsIsOff", sim::CardKind{"dual"}, {
        {kList, "D5 4B 01 01 00 04 28 04 5C 73 9E B4 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E"},
        {"D4 12 04", "D5 13"},
        {"D4 44 01", "D5 45 00"},  // S(DESELECT): halted
        {"D4 54 01", "D5 55 00"},  // InSelect wakes it (WUPA) and selects it again
        {"D4 44 01", "D5 45 00"},
        {kList, "D5 4B 00"},       // REQA does not wake a halted card
        {"D4 54 01", "D5 55 27"},  // and the chip has forgotten the target
        {"D4 32 01 00", "D5 33"},
        {"D4 32 01 01", "D5 33"},
        {kList, "D5 4B 01 01 00 04 28 04 5C 73 9E B4"},
        {"D4 42 E0 50", "D5 43 00 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E"},
    }},
    {"ClassicAuthenticationReadAndWrite", sim::CardKind{"classic1k"}, {
        {"D4 40 01 30 04", "D5 41 27"},  // no target listed
        {kList, kClassicListed},
        {"D4 40 01 30 04", "D5 41 14"},  // not authenticated: NAK
        {kAuthSector1, "D5 41 00"},
        {"D4 06 63 38", "D5 07 08"},     // Status2: Crypto1 on
        {"D4 40 01 A0 05 00112233445566778899AABBCCDDEEFF", "D5 41 00"},
        {"D4 40 01 30 05", "D5 41 00 00112233445566778899AABBCCDDEEFF"},
        {"D4 40 01 30 07", "D5 41 00 000000000000 FF0780 69 FFFFFFFFFFFF"},  // key A never reads back
        {"D4 40 01 30 08", "D5 41 14"},              // another sector
        {"D4 40 01 A0 05 0011", "D5 41 01"},         // a short write is not a frame the card takes
        {"D4 40 01 A2 05 00112233", "D5 41 14"},     // the Ultralight write
        {"D4 40 01 61 04 FFFFFFFFFFFF 3A517C92", "D5 41 00"},  // key B readable: authenticated...
        {"D4 40 01 30 05", "D5 41 14"},              // ...and every access refused
        {"D4 40 01 30 05", "D5 41 01"},              // the card has left the active state
        {kList, kClassicListed},
        {"D4 40 01 60 40 FFFFFFFFFFFF 3A517C92", "D5 41 14"},  // no block 64 on a 1K
        {"D4 40 01 60 04 FFFFFFFFFFFF 3A517C93", "D5 41 14"},  // wrong UID: as a wrong key
        {"D4 06 63 38", "D5 07 00"},
        {"D4 40 01 30 05", "D5 41 01"},
        {kList, kClassicListed},
        {"D4 40 01 60 04 FFFFFFFFFFFE 3A517C92", "D5 41 14"},
        {"D4 40 02 30 04", "D5 41 27"},              // no target 2
    }},
    {"ValueCommandsStepByStep", sim::CardKind{"classic1k"}, {
        {kList, kClassicListed},
        {kAuthSector1, "D5 41 00"},
        {"D4 40 01 A0 04 64000000 9BFFFFFF 64000000 04FB04FB", "D5 41 00"},  // 100
        {"D4 40 01 B0 05", "D5 41 14"},                  // nothing loaded: refused
        {"D4 40 01 C1 04 05000000", "D5 41 00"},
        {"D4 40 01 B0 05", "D5 41 00"},
        {"D4 40 01 30 05", "D5 41 00 69000000 96FFFFFF 69000000 04FB04FB"},  // 105, address of block 4
        {"D4 40 01 C0 04 0A000000", "D5 41 00"},
        {"D4 40 01 B0 04", "D5 41 00"},
        {"D4 40 01 30 04", "D5 41 00 5A000000 A5FFFFFF 5A000000 04FB04FB"},  // 90
        {"D4 40 01 C2 05 00000000", "D5 41 00"},
        {"D4 40 01 B0 06", "D5 41 00"},
        {"D4 40 01 30 06", "D5 41 00 69000000 96FFFFFF 69000000 04FB04FB"},
        {"D4 40 01 C1 05 FFFFFF7F", "D5 41 14"},         // overflow
        {"D4 40 01 C1 07 01000000", "D5 41 14"},         // the trailer
        {"D4 40 01 C1 04 01", "D5 41 01"},
    }},
    {"UltralightPages", sim::CardKind{"ultralight"}, {
        {kList, "D5 4B 01 01 00 44 00 07 04 2F 6A 81 C5 3D 90"},
        {"D4 40 01 30 00", "D5 41 00 04 2F 6A C9 81 C5 3D 90 E9 48 00 00 00 00 00 00"},
        {"D4 40 01 A2 04 DEADBEEF", "D5 41 00"},
        {"D4 40 01 A0 05 0102030405060708090A0B0C0D0E0F10", "D5 41 00"},  // compatibility write
        {"D4 40 01 30 04", "D5 41 00 DEADBEEF 01020304 00000000 00000000"},
        {"D4 40 01 30 0F", "D5 41 00 00000000 04 2F 6A C9 81 C5 3D 90 E9 48 00 00"},  // rolls over
        {"D4 40 01 A2 00 00000000", "D5 41 14"},  // UID page: a NAK, and the card goes idle
        {"D4 40 01 30 04", "D5 41 01"},            // so the next command finds no card
        {kList, "D5 4B 01 01 00 44 00 07 04 2F 6A 81 C5 3D 90"},
        {"D4 40 01 30 10", "D5 41 14"},
        {kList, "D5 4B 01 01 00 44 00 07 04 2F 6A 81 C5 3D 90"},
        {"D4 40 01 60 04 FFFFFFFFFFFF C53D9081", "D5 41 14"},  // no AUTH on a Type 2 card: silence
        {kList, "D5 4B 01 01 00 44 00 07 04 2F 6A 81 C5 3D 90"},
        {"D4 40 01 C1 04 01000000", "D5 41 01"},
        {"D4 40 01 00 A4 04 00", "D5 41 01"},  // not an ISO/IEC 14443-4 card
    }},
    {"RawFramesReachTheCardAtLayer3", sim::CardKind{"classic1k"}, {
        {"D4 42 26", "D5 43 01"},                         // a full byte is no REQA
        {"D4 08 63 3D 07", "D5 09"},
        {"D4 42 26", "D5 43 01"},                         // nor is a short frame with a CRC
        {"D4 08 63 02 00 63 03 00", "D5 09"},             // CRC off both ways
        {"D4 42 26", "D5 43 00 04 00"},                   // the ATQA as on air, LSB first
        {"D4 42 26", "D5 43 01"},                         // a ready card takes REQA as unexpected
        {"D4 42 52", "D5 43 00 04 00"},
        {"D4 08 63 3D 00", "D5 09"},
        {"D4 42 93 20", "D5 43 00 3A 51 7C 92 85"},       // anticollision: UID CL1 and BCC
        {"D4 42 93 70 3A 51 7C 92 85 7B 54", "D5 43 00 08 B6 DD"},  // select: SAK and its CRC
        {"D4 42 30 04 26 EE", "D5 43 00 04"},             // READ, not authenticated: a 4-bit NAK
        {"D4 06 63 3C", "D5 07 14"},                      // RxLastBits 4
        {"D4 42 50 00 57 CD", "D5 43 01"},                // HLTA is never answered
        {kList, "D5 4B 00"},                              // REQA does not wake a halted card
        {"D4 08 63 3D 07", "D5 09"},
        {"D4 42 26", "D5 43 01"},
        {"D4 42 52", "D5 43 00 04 00"},                   // WUPA does: READY*
        {"D4 08 63 3D 00", "D5 09"},
        {"D4 42 E0 50 BC A5", "D5 43 01"},                // unexpected: back to halt
        {"D4 42 93 20", "D5 43 01"},
        {"D4 08 63 3D 07", "D5 09"},
        {"D4 42 52", "D5 43 00 04 00"},
        {"D4 08 63 3D 00 63 03 80", "D5 09"},
        {"D4 42 93 20", "D5 43 02"},                      // RxCRCEn: an anticollision answer has no CRC
    }},
    {"AnticollisionBitByBitAndWithHostParity", sim::CardKind{"classic1k"}, {
        {"D4 08 63 02 00 63 03 00 63 3D 07", "D5 09"},
        {"D4 42 26", "D5 43 00 04 00"},
        {"D4 08 63 3D 44", "D5 09"},                      // 4 bits sent, received stored from bit 4
        {"D4 42 93 24 0B", "D5 43 01"},                   // not this card's first bits: silent
        {"D4 42 93 24 0A", "D5 43 00 30 51 7C 92 85"},    // the rest of UID CL1 from bit 4
        {"D4 08 63 3D 02 63 0D 10", "D5 09"},             // parity by the host: 18 bits
        {"D4 42 93 41 00", "D5 43 00 3A A3 F0 91 54 08"}, // 45 bits back
        {"D4 06 63 3C", "D5 07 15"},
        {"D4 42 93 41 01", "D5 43 01"},                   // a wrong parity bit: silent
    }},
    {"CascadeLevelsOfADoubleSizeUid", sim::CardKind{"ultralight"}, {
        {"D4 08 63 02 00 63 03 00 63 3D 07", "D5 09"},
        {"D4 42 26", "D5 43 00 44 00"},
        {"D4 08 63 3D 00", "D5 09"},
        {"D4 42 95 20", "D5 43 01"},                      // level 2 before level 1: silent
        {"D4 42 93 20", "D5 43 00 88 04 2F 6A C9"},       // the cascade tag first
        {"D4 42 93 70 88 04 2F 6A C9 11 F1", "D5 43 00 04 DA 17"},  // SAK: UID not complete
        {"D4 42 95 20", "D5 43 00 81 C5 3D 90 E9"},
        {"D4 42 95 70 81 C5 3D 90 E9 8D 4F", "D5 43 00 00 FE 51"},
        {"D4 42 30 00 02 A8", "D5 43 00 04 2F 6A C9 81 C5 3D 90 E9 48 00 00 00 00 00 00 1B 96"},
        {"D4 4A 01 00 88 04 2F 6A 81 C5 3D 90", "D5 4B 01 01 00 44 00 07 04 2F 6A 81 C5 3D 90"},  // by its UID
        {"D4 4A 01 00 04 2F 6A 81 C5 3D 90", "7F"},  // without the cascade tag
    }},
    {"Iso14443_4BlocksAndPresence", sim::CardKind{"dual"}, {
        {kList, "D5 4B 01 01 00 04 28 04 5C 73 9E B4 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E"},
        {"D4 42 B2", "D5 43 00 A3"},                      // R(NAK) of block 0: R(ACK), block 1
        {"D4 40 01 00 84 00 00 04", "D5 41 00 81 74 8C 77 90 00"},
        {"D4 42 B2", "D5 43 00 02 81 74 8C 77 90 00"},    // same block number: the last block again
        {"D4 42 03 00 A4 04 0C 09 F0 54 45 4C 56 4F 52 49 4E", "D5 43 00 03 90 00"},
        {"D4 42 0B 01 00 A4 00 00", "D5 43 01"},          // CID 1: another card's
        {"D4 42 C2", "D5 43 00 C2"},                      // S(DESELECT)
        {"D4 42 B2", "D5 43 01"},                         // halted
    }},
    {"Iso14443_4ExchangeAndDeselect", sim::CardKind{"dual"}, {
        {"D4 40 01 00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00", "D5 41 27"},  // not listed
        {kList, "D5 4B 01 01 00 04 28 04 5C 73 9E B4 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E"},
        {"D4 40 01 00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00",
         "D5 41 00 6F 0B 84 09 F0 54 45 4C 56 4F 52 49 4E 90 00"},
        {"D4 40 01 30 04", "D5 41 00 67 00"},        // in the protocol state, an APDU like any other
        {"D4 44 01", "D5 45 00"},
        {"D4 40 01 00 84 00 00 04", "D5 41 27"},     // deselected
        {"D4 12 04", "D5 13"},
        {"D4 32 01 00", "D5 33"},
        {"D4 32 01 01", "D5 33"},                    // power lost: idle again, REQA finds it
        {kList, "D5 4B 01 01 00 04 28 04 5C 73 9E B4"},
        {kAuthSector1, "D5 41 14"},                  // the UID is another card's
        {kList, "D5 4B 01 01 00 04 28 04 5C 73 9E B4"},
        {"D4 40 01 60 04 FFFFFFFFFFFF 5C739EB4", "D5 41 00"},  // Classic memory at layer 3
        {"D4 40 01 00 A4 04 0C 09 F0 54 45 4C 56 4F 52 49 4E", "D5 41 01"},  // no RATS yet: not an APDU
    }},
    {"FieldOffSilencesEverything", sim::CardKind{"classic1k"}, {
        {kList, kClassicListed},
        {kAuthSector1, "D5 41 00"},
        {"D4 32 01 00", "D5 33"},
        {kList, "D5 4B 00"},
        {"D4 40 01 30 04", "D5 41 27"},              // the target went with the field
        {"D4 42 50 00", "D5 43 01"},
        {"D4 32 01 01", "D5 33"},
        {kList, kClassicListed},
        {"D4 40 01 30 04", "D5 41 14"},              // the power cut dropped the authentication
    }},
};

TEST_P(Pn53xScript, AnswersEachFrame) {
    const auto card = sim::MakeCard(GetParam().kind);
    Pn53xEngine engine(card.get());
    ExpectAnswers(GetParam().steps, [&engine](std::span<const uint8_t> frame) { return engine.Handle(frame); });
}

INSTANTIATE_TEST_SUITE_P(Frames, Pn53xScript, ::testing::ValuesIn(kScripts), TranscriptName);

TEST(Pn53xEngine, EmptyFieldFindsNothing) {
    Pn53xEngine engine(nullptr);
    const Step steps[] = {{kList, "D5 4B 00"},
                          {"D4 40 01 30 04", "D5 41 27"},
                          {"D4 42 E0 50", "D5 43 01"},
                          {"D4 44 01", "D5 45 27"},
                          {"D4 44 00", "D5 45 00"},
                          {"D4 60 FF 01 10", "D5 61 00"},
                          {"D4 02", "D5 03 32 01 06 07"}};
    ExpectAnswers(steps, [&engine](std::span<const uint8_t> frame) { return engine.Handle(frame); });
}

// What the frames do to the card itself, beyond what the answers show.
TEST(Pn53xEngine, FramesChangeTheCardState) {
    const auto card = sim::MakeCard(sim::CardKind{"dual"});
    auto& classic = dynamic_cast<sim::ClassicCard&>(*card);
    Pn53xEngine engine(card.get());

    engine.Handle(FromHex(kList));
    EXPECT_EQ(card->State(), sim::CardState::Protocol) << "automatic RATS";
    engine.Handle(FromHex("D4 52 01"));
    EXPECT_EQ(card->State(), sim::CardState::Halt) << "InRelease deselects a 14443-4 target";

    engine.Handle(FromHex("D4 12 04"));
    engine.Handle(FromHex("D4 32 01 00"));
    EXPECT_FALSE(engine.FieldOn());
    EXPECT_EQ(card->State(), sim::CardState::Idle);
    engine.Handle(FromHex("D4 32 01 01"));
    engine.Handle(FromHex(kList));
    EXPECT_EQ(card->State(), sim::CardState::Active);
    ASSERT_EQ(ToHex(engine.Handle(FromHex("D4 40 01 60 0C FFFFFFFFFFFF 5C739EB4"))), "D5 41 00");
    ASSERT_EQ(ToHex(engine.Handle(FromHex("D4 40 01 A0 0D 0102030405060708090A0B0C0D0E0F10"))), "D5 41 00");
    EXPECT_EQ(ToHex(classic.RawBlock(13)), "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    engine.Handle(FromHex("D4 44 01"));
    EXPECT_EQ(card->State(), sim::CardState::Active) << "InDeselect sends nothing to a MIFARE target";
}

}  // namespace
}  // namespace vreader::test
