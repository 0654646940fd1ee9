// SPDX-License-Identifier: Apache-2.0
#include "sim/model/card.h"

#include <algorithm>

#include "card/commands.h"
#include "reader/reader_status.h"

namespace sim {

namespace {

// ISO/IEC 14443-4 PCB bits.
constexpr uint8_t kCidFollows = 0x08;
constexpr uint8_t kNadFollows = 0x04;
constexpr uint8_t kChaining = 0x10;  // I-blocks
constexpr uint8_t kNak = 0x10;       // R-blocks

// A block the card sends: PCB, the CID byte when the reader's block had
// one (this card's CID is 0), then INF.
std::vector<uint8_t> Block(uint8_t pcb, bool cid, std::span<const uint8_t> inf = {}) {
    std::vector<uint8_t> out{static_cast<uint8_t>(pcb | (cid ? kCidFollows : 0))};
    if (cid) {
        out.push_back(0);
    }
    out.insert(out.end(), inf.begin(), inf.end());
    return out;
}

}  // namespace

std::optional<uint16_t> Card::Request() {
    if (!InField()) {
        return std::nullopt;
    }
    switch (state_) {
    case CardState::Idle:
        DrawIdentity();
        SetState(CardState::Ready);
        return air_.atqa;
    case CardState::Ready:
    case CardState::Active:
    case CardState::Protocol:
        FallSilent();
        return std::nullopt;
    case CardState::Halt:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<uint16_t> Card::WakeUp() {
    if (!InField()) {
        return std::nullopt;
    }
    if (state_ == CardState::Halt) {
        wokenFromHalt_ = true;
        SetState(CardState::Ready);
        return air_.atqa;
    }
    return Request();
}

std::optional<std::array<uint8_t, 5>> Card::Anticollision(int level, std::span<const uint8_t> known, int knownBits) {
    if (!InField() || state_ != CardState::Ready || level != levelsSelected_ + 1 || level > CascadeLevels(air_.uid)) {
        return std::nullopt;
    }
    const auto uidCln = CascadeLevelBytes(air_.uid, level);
    for (int bit = 0; bit < knownBits; ++bit) {
        const auto byte = static_cast<size_t>(bit / 8);
        const int mask = 1 << (bit % 8);  // bits go least significant first
        if (byte >= known.size() || byte >= uidCln.size() || (known[byte] & mask) != (uidCln[byte] & mask)) {
            return std::nullopt;
        }
    }
    return uidCln;
}

std::optional<uint8_t> Card::Select(int level, std::span<const uint8_t, 5> uidCln) {
    if (!InField() || state_ != CardState::Ready || level != levelsSelected_ + 1 || level > CascadeLevels(air_.uid)) {
        return std::nullopt;
    }
    const auto mine = CascadeLevelBytes(air_.uid, level);
    if (!std::equal(mine.begin(), mine.end(), uidCln.begin())) {
        return std::nullopt;
    }
    if (level < CascadeLevels(air_.uid)) {
        levelsSelected_ = level;
        return kSakCascadeBit;
    }
    SetState(CardState::Active);
    ResetSession();
    ++selections_;
    return static_cast<uint8_t>(air_.sak & ~kSakCascadeBit);
}

void Card::UnexpectedFrame() {
    if (state_ == CardState::Ready || state_ == CardState::Active) {
        FallSilent();
    }
}

void Card::WakeUpAndSelect() {
    // A card woken by a WUPA alone (READY*) stays marked when it is then
    // selected (ACTIVE*), as ISO/IEC 14443-3 has it; so does a card selected
    // again from ACTIVE*, whose WUPA sends it back to halt first.
    wokenFromHalt_ = state_ == CardState::Halt || (state_ != CardState::Idle && wokenFromHalt_);
    if (!wokenFromHalt_) {
        DrawIdentity();
    }
    SetState(CardState::Active);
    ResetSession();  // a re-selection starts afresh even from active
    ++selections_;
}

ReaderStatus Card::Halt() {
    if (state_ != CardState::Active) {
        return BRISKOLT_WRONG_STATE;
    }
    SetState(CardState::Halt);
    return BRISKOLT_OK;
}

void Card::FieldReset() {
    wokenFromHalt_ = false;
    SetState(CardState::Idle);
    ResetSession();
    PowerLost();
}

bool Card::Iso14443_4Reachable() const {
    return SpeaksIso14443_4() && (state_ == CardState::Active || state_ == CardState::Protocol);
}

ReaderStatus Card::Rats(std::vector<uint8_t>& ats, uint8_t parameter) {
    if (!Iso14443_4Reachable()) {
        return BRISKOLT_NOT_ISO14443_4;
    }
    if (state_ != CardState::Protocol) {
        blockNumber_ = 1;  // ISO/IEC 14443-4: the card's block number after activation
        lastBlock_.clear();
        chainIn_.clear();
        chainOut_.clear();
        ppsDone_ = false;
        fsd_ = card::FsdOfFsdi(static_cast<uint8_t>(parameter >> 4));
    }
    SetState(CardState::Protocol);
    const auto answer = Ats();
    ats.assign(answer.begin(), answer.end());
    return BRISKOLT_OK;
}

ReaderStatus Card::Exchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
    if (!CountFrame()) {
        return BRISKOLT_NO_CARD;
    }
    // The reader chip chains what does not fit a frame itself: no chain is
    // left open on either side.
    chainIn_.clear();
    chainOut_.clear();
    return ExchangeApdu(apdu, response);
}

ReaderStatus Card::ExchangeApdu(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
    if (!Iso14443_4Reachable()) {
        return BRISKOLT_NOT_ISO14443_4;
    }
    if (state_ != CardState::Protocol) {
        std::vector<uint8_t> ats;
        Rats(ats);
    }
    response = ProcessApdu(apdu);
    // The I-block exchange as it went over the air, for the block rules.
    blockNumber_ ^= 1;
    lastBlock_.assign(1, static_cast<uint8_t>(0x02 | blockNumber_));
    lastBlock_.insert(lastBlock_.end(), response.begin(), response.end());
    return BRISKOLT_OK;
}

std::optional<std::vector<uint8_t>> Card::ReceiveBlock(std::span<const uint8_t> block) {
    if (!CountFrame() || state_ != CardState::Protocol || block.empty()) {
        return std::nullopt;
    }
    const uint8_t pcb = block[0];
    // PPS request (PPSS D0 for CID 0, PPS0, optional PPS1), taken only as
    // the first block after the ATS: answered with PPSS. The bit rate stays
    // 106 kbit/s, the only one simulated.
    constexpr uint8_t kPpss = 0xD0;
    if (pcb == kPpss && lastBlock_.empty() && !ppsDone_ && block.size() >= 2 &&
        block.size() == ((block[1] & 0x10) != 0 ? 3u : 2u)) {
        ppsDone_ = true;
        return std::vector<uint8_t>{kPpss};
    }
    ppsDone_ = true;
    const bool cid = (pcb & kCidFollows) != 0;
    if (cid && (block.size() < 2 || block[1] != 0)) {
        return std::nullopt;  // addressed to another card (this one has CID 0)
    }
    // The answer carries the same CID byte as the block.
    const auto answer = [cid](uint8_t answerPcb) { return Block(answerPcb, cid); };
    const auto inf = block.subspan(cid ? 2 : 1);
    switch (pcb & 0xC0) {
    case 0x00: {  // I-block
        if ((pcb & 0x22) != 0x02 || (pcb & kNadFollows) != 0) {
            return std::nullopt;
        }
        // A block from the reader ends any chain the card was sending.
        chainOut_.clear();
        chainIn_.insert(chainIn_.end(), inf.begin(), inf.end());
        if ((pcb & kChaining) != 0) {
            blockNumber_ ^= 1;
            lastBlock_ = answer(static_cast<uint8_t>(0xA2 | blockNumber_));  // R(ACK): send the next
            return lastBlock_;
        }
        const std::vector<uint8_t> apdu = std::move(chainIn_);
        chainIn_.clear();
        ExchangeApdu(apdu, chainOut_);
        return NextAnswerBlock(cid);
    }
    case 0x80: {  // R-block
        if ((pcb & 0x26) != 0x22) {
            return std::nullopt;
        }
        if ((pcb & 0x01) == blockNumber_ && !lastBlock_.empty()) {
            return lastBlock_;  // the last block again
        }
        if ((pcb & kNak) != 0) {
            return answer(static_cast<uint8_t>(0xA2 | blockNumber_));  // R(ACK)
        }
        if (chainOut_.empty()) {
            return std::nullopt;  // R(ACK) of a chain the card is not sending
        }
        blockNumber_ ^= 1;
        return NextAnswerBlock(cid);
    }
    case 0xC0:  // S-block
        if ((pcb & 0x37) == 0x02) {  // S(DESELECT)
            SetState(CardState::Halt);
            return answer(0xC2);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::vector<uint8_t> Card::NextAnswerBlock(bool cid) {
    constexpr size_t kCrcLength = 2;
    const size_t room = fsd_ - (cid ? 2 : 1) - kCrcLength;  // PCB [CID] INF CRC
    const size_t length = std::min(room, chainOut_.size());
    const bool more = chainOut_.size() > room;
    lastBlock_ = Block(static_cast<uint8_t>(0x02 | blockNumber_ | (more ? kChaining : 0)), cid,
                       std::span(chainOut_).first(length));
    chainOut_.erase(chainOut_.begin(), chainOut_.begin() + static_cast<std::ptrdiff_t>(length));
    return lastBlock_;
}

ReaderStatus Card::Deselect() {
    if (!Iso14443_4Reachable()) {
        return BRISKOLT_NOT_ISO14443_4;
    }
    SetState(CardState::Halt);
    return BRISKOLT_OK;
}

ReaderStatus Card::RequireActive() const {
    return state_ == CardState::Active ? BRISKOLT_OK : BRISKOLT_WRONG_STATE;
}

void Card::FallSilent() { SetState(wokenFromHalt_ ? CardState::Halt : CardState::Idle); }

void Card::DrawIdentity() {
    air_ = identity_;
    if (auto id = RandomId()) {
        air_.uid = std::move(*id);
        air_.atqa = static_cast<uint16_t>(air_.atqa & ~0x00C0);  // ATQA bits 7-6: single size
    }
}

void Card::SetState(CardState state) {
    if (state != state_) {
        state_ = state;
        levelsSelected_ = 0;
        ResetSession();
    }
}

std::vector<uint8_t> Card::ProcessApdu(std::span<const uint8_t>) { return {}; }

CardReply Card::Answer(std::span<const uint8_t>) { return CardReply::Quiet(); }

bool Card::CountFrame() {
    if (!framesLeft_) {
        return true;
    }
    if (*framesLeft_ == 0) {
        return false;
    }
    --*framesLeft_;
    return true;
}

CardReply Card::Receive(std::span<const uint8_t> frame) {
    if (!CountFrame() || frame.empty()) {
        return CardReply::Quiet();
    }
    if (state_ != CardState::Active) {
        UnexpectedFrame();  // only a ready card reacts: it falls back
        return CardReply::Quiet();
    }
    if (std::equal(frame.begin(), frame.end(), card::kHlta.begin(), card::kHlta.end())) {
        SetState(CardState::Halt);
        return CardReply::Quiet();  // HLTA is never answered
    }
    if (frame.size() == 2 && frame[0] == card::kRats && SpeaksIso14443_4()) {
        std::vector<uint8_t> ats;
        Rats(ats, frame[1]);
        return CardReply::Bytes(std::move(ats));
    }
    CardReply reply = Answer(frame);
    if (reply.kind == CardReply::Kind::Silence || (reply.kind == CardReply::Kind::Nak && FallsSilentOnNak())) {
        FallSilent();
    }
    return reply;
}

}  // namespace sim
