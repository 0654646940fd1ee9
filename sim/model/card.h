// SPDX-License-Identifier: Apache-2.0
// A contactless card in the reader's field: its identity and its ISO/IEC
// 14443-3 state (idle, ready, active, halt), plus the ISO/IEC 14443-4
// protocol state for cards that speak it. Every memory command reaches a
// card through one entry, Receive: the frame as the reader chip passes it
// on after CRC, parity and Crypto1, answered by data, an ACK, a NAK or
// silence.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "card/access_conditions.h"
#include "card/commands.h"
#include "card/uid.h"
#include "sim/model/card_capabilities.h"
#include "sim/model/card_reply.h"
#include "reader/reader_library.h"

namespace sim {

enum class CardState {
    Idle,      // powered, waiting for REQA or WUPA
    Ready,     // answered REQA/WUPA, waiting for anticollision and select
    Active,    // selected: memory commands accepted
    Protocol,  // ISO/IEC 14443-4 activated (after RATS): only I-blocks and DESELECT
    Halt,      // halted: answers WUPA only
};

struct CardIdentity {
    uint16_t atqa;
    uint8_t sak;
    std::vector<uint8_t> uid;  // 4, 7 or 10 bytes
};

// ISO/IEC 14443-3's UID levels, as every reader sees them (card/uid.h).
using card::CascadeLevelBytes;
using card::CascadeLevels;
using card::kCascadeTag;
using card::kSakCascadeBit;
using card::ValidUid;

class Card {
public:
    explicit Card(CardIdentity identity) : identity_(std::move(identity)), air_(identity_) {}
    virtual ~Card() = default;
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // The identity the card answers with at this activation: its own, or
    // the random ID it drew (RandomId) with the ATQA of a single-size UID.
    const CardIdentity& Identity() const { return air_; }
    CardState State() const { return state_; }
    // How many times the card has been selected: a reader that remembers
    // an authentication knows from it that the card forgot it.
    uint64_t Selections() const { return selections_; }

    // Capabilities (card_capabilities.h): nullptr when the card has none.
    virtual ClassicMemory* Classic() { return nullptr; }
    virtual const ClassicMemory* Classic() const { return nullptr; }
    virtual const PageMemory* Pages() const { return nullptr; }

    // REQA. Only an idle card answers (with its ATQA) and becomes ready. A
    // card in any other state stays silent; one that was ready or selected
    // takes the REQA as an unexpected command and falls back to idle (to
    // halt if it had been woken from halt), as ISO/IEC 14443-3 says.
    std::optional<uint16_t> Request();
    // WUPA alone: like REQA, but a halted card answers too (and goes back to
    // halt, not idle, if it later falls silent).
    std::optional<uint16_t> WakeUp();
    // ANTICOLLISION at a cascade level (1 to 3) with the first knownBits bits
    // of UID CLn: a ready card at that level whose UID CLn begins with them
    // answers the whole UID CLn (the reader keeps the bits it did not know);
    // any other card stays silent and keeps its state.
    std::optional<std::array<uint8_t, 5>> Anticollision(int level, std::span<const uint8_t> known, int knownBits);
    // SELECT at a cascade level with the whole UID CLn: a ready card at that
    // level whose UID CLn it is answers its SAK, with the cascade bit while
    // levels follow; after the last level it is active. Another UID: silent.
    std::optional<uint8_t> Select(int level, std::span<const uint8_t, 5> uidCln);
    // A frame the card does not expect in its state (ISO/IEC 14443-3): a
    // ready or active card falls back to idle (to halt when it had been woken
    // from halt); an idle or halted card, or one at ISO/IEC 14443-4 level,
    // ignores it.
    void UnexpectedFrame();
    // WUPA, anticollision and select, as the reader runs them: from any state
    // the card ends up selected (active), with no authentication and no
    // ISO/IEC 14443-4 session.
    void WakeUpAndSelect();
    // HLTA: an active card halts. Any other state: WRONG_STATE, nothing changes.
    ReaderStatus Halt();
    // The field went off: the card loses power and comes back idle.
    void FieldReset();

    // ISO/IEC 14443-4, for cards whose SAK says they speak it. Each needs the
    // card selected (active, or already in the protocol state); otherwise
    // NOT_ISO14443_4.
    bool SpeaksIso14443_4() const { return (identity_.sak & 0x20) != 0; }
    // RATS: answers the ATS (length byte TL first) and enters the protocol
    // state. In the protocol state the ATS received at activation is given again.
    // parameter is RATS's second byte: its FSDI names the largest frame the
    // reader takes (FSD), which decides where the card chains its answers.
    // A reader chip that runs RATS itself asks for 256-byte frames.
    static constexpr uint8_t kChipRatsParameter = card::RatsParameter(card::kFsdi256, 0);
    ReaderStatus Rats(std::vector<uint8_t>& ats, uint8_t parameter = kChipRatsParameter);
    // One APDU, through RATS first when the card is only active.
    ReaderStatus Exchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response);
    // The ATS this card answers to RATS (TL first; empty if it has none),
    // without touching its state: a reader builds the ATR from it.
    virtual std::span<const uint8_t> Ats() const { return {}; }
    // S(DESELECT): the card goes to halt.
    ReaderStatus Deselect();
    // One ISO/IEC 14443-4 block as it comes over the air (PCB [CID] [INF],
    // no CRC), at the ISO/IEC 14443-4 level: the card's answer block, or
    // nothing when it ignores the block. I-blocks carry APDUs, chained both
    // ways: a chained I-block from the reader is acknowledged with R(ACK)
    // and its INF kept until the last one; an answer longer than the
    // reader's frame (FSD, from RATS) goes out in chained I-blocks, each
    // after the reader's R(ACK). R(ACK)/R(NAK) follow the block number rules
    // of ISO/IEC 14443-4 (the last block again, R(ACK), or the chain's next
    // block); S(DESELECT) halts the card. NAD is not taken (the ATS offers
    // none): such blocks are ignored.
    std::optional<std::vector<uint8_t>> ReceiveBlock(std::span<const uint8_t> block);

    // One frame at ISO/IEC 14443-3 level, after activation: HLTA, RATS (a
    // card that speaks ISO/IEC 14443-4) and the card's own commands. Only
    // a selected card answers; a ready one takes any frame as unexpected.
    // Silence to a command (one the card does not take) sends the card back
    // to idle (halt when it had been woken from halt) and drops its
    // authentication; so does a NAK on a card whose datasheet says so
    // (FallsSilentOnNak).
    CardReply Receive(std::span<const uint8_t> frame);

    // Taken out of the field after limit more frames (Receive and
    // ReceiveBlock count); nothing: it stays. A card out of the field
    // answers nothing, whatever comes.
    void LeaveAfterFrames(std::optional<int> limit) { framesLeft_ = limit; }
    bool InField() const { return !framesLeft_ || *framesLeft_ > 0; }

    // The card stops answering (a failed authentication): back to idle, or to
    // halt when it had been woken from halt. Public for readers that run the
    // authentication themselves, such as a PN53x whose host got the UID wrong.
    void FallSilent();

protected:
    // OK when selected at layer 3, WRONG_STATE otherwise.
    ReaderStatus RequireActive() const;
    // Called on every state change and on every new selection: the card
    // forgets its authentication and its protocol session.
    virtual void ResetSession() {}
    // The field went off: what the card keeps only while powered goes.
    virtual void PowerLost() {}
    // A card whose random ID is on: a new 4-byte ID (08 first, ISO/IEC
    // 14443-3's random UID) for the activation that begins. Asked when the
    // card leaves idle; one woken from halt keeps its ID, so that a reader
    // can select it again by the UID it holds. Nothing: the card's own UID.
    virtual std::optional<std::vector<uint8_t>> RandomId() { return std::nullopt; }

    // ISO/IEC 14443-4 cards: the application behind the I-blocks.
    virtual std::vector<uint8_t> ProcessApdu(std::span<const uint8_t> apdu);
    // The card's own commands, selected at layer 3 (HLTA and RATS are
    // taken before): the answer, silence for a command it does not have.
    virtual CardReply Answer(std::span<const uint8_t> frame);
    // Type 2 cards reset after every NAK. A Classic card here keeps its
    // authentication after a refused command, as every reader library's
    // contract has it (a refused read leaves the login).
    virtual bool FallsSilentOnNak() const { return false; }

private:
    void SetState(CardState state);
    // A new activation begins (the card leaves idle): the identity it answers with.
    void DrawIdentity();
    bool Iso14443_4Reachable() const;
    // Counts one frame towards LeaveAfterFrames: false when the card has
    // already left.
    bool CountFrame();
    ReaderStatus ExchangeApdu(std::span<const uint8_t> apdu, std::vector<uint8_t>& response);
    // The next I-block of the answer in chainOut_, as large as the reader's
    // frame allows, chained while more follows; it becomes the last block.
    std::vector<uint8_t> NextAnswerBlock(bool cid);

    CardIdentity identity_;
    CardIdentity air_;  // what anticollision and select answer
    CardState state_ = CardState::Idle;
    bool wokenFromHalt_ = false;  // ISO/IEC 14443-3 READY*/ACTIVE*
    int levelsSelected_ = 0;      // cascade levels selected while ready
    // ISO/IEC 14443-4: the card's block number (1 after RATS) and its last block.
    uint8_t blockNumber_ = 1;
    std::vector<uint8_t> lastBlock_;
    bool ppsDone_ = false;  // a PPS is taken only before any other block
    size_t fsd_ = 256;      // the reader's largest frame, CRC included
    std::vector<uint8_t> chainIn_;   // INF of the reader's chained I-blocks so far
    std::vector<uint8_t> chainOut_;  // what the card has still to send of its answer
    std::optional<int> framesLeft_;
    uint64_t selections_ = 0;
};

}  // namespace sim
