// SPDX-License-Identifier: Apache-2.0
// ISO/IEC 14443-4 blocks that the host frames itself and sends through
// InCommunicateThru: chained I-blocks both ways, the reader's frame size
// (FSD, from the RATS the host sends) deciding where the card cuts its
// answer, and the block number rules for R(ACK) and R(NAK).
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tests/vreader/exchange_transcript.h"

namespace vreader::test {
namespace {

// The host activates ISO/IEC 14443-4 itself: automatic RATS off, the card
// listed at layer 3, then its raw RATS, whose FSDI the card keeps. CRC is
// the chip's both ways (its setting at start), so the frames are blocks
// without their CRC.
std::vector<Step> AfterRawRats(sim::CardKind kind, const char* rats, std::initializer_list<Step> steps) {
    const bool dual = kind == sim::CardKind{"dual"};
    std::vector<Step> all{
        {"D4 12 04", "D5 13"},
        {"D4 4A 01 00", dual ? "D5 4B 01 01 00 04 28 04 5C 73 9E B4" : "D5 4B 01 01 03 44 20 07 04 52 7B 1A E2 4C 80"},
        {rats, dual ? "D5 43 00 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E" : "D5 43 00 06 75 77 81 02 80"},
    };
    all.insert(all.end(), steps);
    return all;
}

constexpr sim::CardKind kDesfire = sim::CardKind{"desfire-ev1-4k"};
constexpr const char* kFsd16 = "D4 42 E0 00";  // FSDI 0: 16-byte frames, 13 bytes of INF
constexpr const char* kFsd64 = "D4 42 E0 50";

const Transcript kTranscripts[] = {
    {"CardChainsWhatExceedsTheReadersFrame", kDesfire, AfterRawRats(kDesfire, kFsd16, {
        {"D4 42 02 60", "D5 43 00 02 AF 04 01 01 01 00 18 05"},
        {"D4 42 03 AF", "D5 43 00 03 AF 04 01 01 01 04 18 05"},
        {"D4 42 02 AF", "D5 43 00 12 00 04 52 7B 1A E2 4C 80 54 4C 56 52 4E"},  // chained, block 0
        {"D4 42 B2", "D5 43 00 12 00 04 52 7B 1A E2 4C 80 54 4C 56 52 4E"},     // R(NAK), same number: again
        {"D4 42 A2", "D5 43 00 12 00 04 52 7B 1A E2 4C 80 54 4C 56 52 4E"},     // R(ACK), same number: again
        {"D4 42 A3", "D5 43 00 03 12 26"},   // R(ACK) of block 0: the rest, unchained
        {"D4 42 A2", "D5 43 01"},            // nothing more to send
        {"D4 42 02 60", "D5 43 00 02 AF 04 01 01 01 00 18 05"},  // the next command as usual
    })},
    {"ChainedAnswerWithCid", kDesfire, AfterRawRats(kDesfire, kFsd16, {
        {"D4 42 0A 00 60", "D5 43 00 0A 00 AF 04 01 01 01 00 18 05"},
        {"D4 42 0B 00 AF", "D5 43 00 0B 00 AF 04 01 01 01 04 18 05"},
        {"D4 42 0A 00 AF", "D5 43 00 1A 00 00 04 52 7B 1A E2 4C 80 54 4C 56 52"},  // 12 bytes beside the CID
        {"D4 42 AB 00", "D5 43 00 0B 00 4E 12 26"},
    })},
    {"ReaderBlockEndsTheCardsChain", kDesfire, AfterRawRats(kDesfire, kFsd16, {
        {"D4 42 02 60", "D5 43 00 02 AF 04 01 01 01 00 18 05"},
        {"D4 42 03 AF", "D5 43 00 03 AF 04 01 01 01 04 18 05"},
        {"D4 42 02 AF", "D5 43 00 12 00 04 52 7B 1A E2 4C 80 54 4C 56 52 4E"},
        {"D4 42 03 60", "D5 43 00 03 AF 04 01 01 01 00 18 05"},  // an I-block instead of R(ACK): a new command
        {"D4 42 A3", "D5 43 00 03 AF 04 01 01 01 00 18 05"},     // the card's current number: its last block
    })},
    {"ReaderChainsAWrappedCommand", kDesfire, AfterRawRats(kDesfire, kFsd64, {
        {"D4 42 12 90 60", "D5 43 00 A2"},     // chained: R(ACK) of block 0
        {"D4 42 B2", "D5 43 00 A2"},           // lost: the R(ACK) again
        {"D4 42 13 00 00", "D5 43 00 A3"},
        {"D4 42 02 00", "D5 43 00 02 04 01 01 01 00 18 05 91 AF"},  // the whole APDU answered
        {"D4 42 1B 00 90 AF", "D5 43 00 AB 00"},  // with CID
        {"D4 42 0A 00 00 00 00", "D5 43 00 0A 00 04 01 01 01 04 18 05 91 AF"},
    })},
    {"FrameSizeBoundaryOnTheDualCard", sim::CardKind{"dual"}, AfterRawRats(sim::CardKind{"dual"}, kFsd16, {
        {"D4 42 02 00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E", "D5 43 00 02 90 00"},
        {"D4 42 03 00 B0 81 00 0B", "D5 43 00 03 54 45 4C 56 4F 52 49 4E 20 53 49 90 00"},  // 13 bytes: one frame
        {"D4 42 02 00 B0 81 00 0C", "D5 43 00 12 54 45 4C 56 4F 52 49 4E 20 53 49 4D 90"},  // 14: chained
        {"D4 42 A3", "D5 43 00 03 00"},
    })},
};

INSTANTIATE_TEST_SUITE_P(RawChaining, Pn53xScript, ::testing::ValuesIn(kTranscripts), TranscriptName);

}  // namespace
}  // namespace vreader::test
