// SPDX-License-Identifier: Apache-2.0
// The PN53x's initiator commands: activation (InListPassiveTarget,
// InAutoPoll, InSelect), the exchanges (InDataExchange, InCommunicateThru)
// and the end of a target (InDeselect, InRelease).
#include <algorithm>

#include "card/commands.h"
#include "vreader/engine/air_frames.h"
#include "vreader/engine/pn53x_engine.h"
#include "reader/reader_status.h"

namespace vreader {

using namespace pn53x;

namespace {

// MIFARE commands whose data the chip sends as a second frame.
bool IsTwoFrameCommand(uint8_t code) {
    switch (code) {
    case card::kWrite: case card::kDecrement: case card::kIncrement: case card::kRestore:
        return true;
    default:
        return false;
    }
}

bool IsAuthentication(uint8_t code) { return code == card::kAuthKeyA || code == card::kAuthKeyB; }

// What the chip reports for an ISO/IEC 14443-4 exchange: a card that is not
// there or not in the state to answer stays silent (timeout).
uint8_t ChipStatus(ReaderStatus status) {
    switch (status) {
    case BRISKOLT_OK:
        return kOk;
    case BRISKOLT_NO_CARD:
    case BRISKOLT_POWERED_DOWN:
    case BRISKOLT_WRONG_STATE:
    case BRISKOLT_NOT_ISO14443_4:
        return kTimeout;
    default:
        return kMifareAuthenticationError;
    }
}

// InListPassiveTarget's initiator data for type A: the UID as the cascade
// levels carry it, each level but the last opened by the cascade tag (4, 8
// or 12 bytes). The bare UID, or nothing when it is not so formed.
std::optional<std::vector<uint8_t>> UidFromCascade(std::span<const uint8_t> data) {
    if (data.size() != 4 && data.size() != 8 && data.size() != 12) {
        return std::nullopt;
    }
    std::vector<uint8_t> uid;
    for (size_t level = 0; level < data.size() / 4; ++level) {
        const auto bytes = data.subspan(level * 4, 4);
        const bool last = (level + 1) * 4 == data.size();
        if (!last && bytes[0] != sim::kCascadeTag) {
            return std::nullopt;
        }
        uid.insert(uid.end(), bytes.begin() + (last ? 0 : 1), bytes.end());
    }
    return uid;
}

}  // namespace

int Pn53xEngine::ActivationAttempts() const {
    // FF asks for retries for ever; a card that is there answers by the
    // second attempt (the first may only knock an active card back to idle).
    return maxRtyPassiveActivation_ == 0xFF ? 3 : 1 + std::min<int>(maxRtyPassiveActivation_, 2);
}

std::optional<uint8_t> Pn53xEngine::SelectCascade(std::span<const uint8_t> uid) {
    const int levels = uid.empty() ? 3 : sim::CascadeLevels(uid);
    for (int level = 1; level <= levels; ++level) {
        std::array<uint8_t, 5> uidCln{};
        if (uid.empty()) {
            const auto answer = card_->Anticollision(level, {}, 0);
            if (!answer) {
                return std::nullopt;
            }
            uidCln = *answer;
        } else {
            uidCln = sim::CascadeLevelBytes(uid, level);
        }
        const auto sak = card_->Select(level, uidCln);
        if (!sak) {
            return std::nullopt;
        }
        if ((*sak & sim::kSakCascadeBit) == 0) {
            return sak;
        }
    }
    return std::nullopt;  // the UID given is shorter than the card's
}

std::optional<pn53x::TypeATarget> Pn53xEngine::Activate(std::span<const uint8_t> uid, bool wake, bool rats) {
    registers_.SetCrypto1On(false);
    for (int attempt = 0; attempt < ActivationAttempts(); ++attempt) {
        const auto atqa = wake ? card_->WakeUp() : card_->Request();
        if (!atqa) {
            continue;
        }
        const auto sak = SelectCascade(uid);
        if (!sak) {
            continue;
        }
        pn53x::TypeATarget target{1, *atqa, *sak, card_->Identity().uid, {}};
        if (rats && (parameters_ & kParamAutomaticRats) != 0 && card_->SpeaksIso14443_4()) {
            Bytes ats;
            if (card_->Rats(ats) == BRISKOLT_OK) {
                target.ats = std::move(ats);
            }
        }
        return target;
    }
    return std::nullopt;
}

// MaxTg BrTy [InitiatorData]: one type A target at 106 kbit/s (the UID as
// initiator data, with its cascade tags, selects that card without
// anticollision). Other modulations find nothing: the field holds a type A
// card only.
Bytes Pn53xEngine::InListPassiveTarget(std::span<const uint8_t> args) {
    if (args.size() < 2 || args[0] < 1 || args[0] > 2 || args[1] > kJewel106) {
        return kSyntaxError;
    }
    std::vector<uint8_t> uid;
    if (args[1] == kTypeA106 && args.size() > 2) {
        auto given = UidFromCascade(args.subspan(2));
        if (!given) {
            return kSyntaxError;
        }
        uid = std::move(*given);
    }
    target_.reset();
    if (args[1] != kTypeA106 || !CardReachable()) {
        return Answer(kInListPassiveTarget, {0x00});
    }
    // A host that names the UID selects a card it already knows, which an
    // earlier S(DESELECT) may have halted: the chip wakes it (WUPA). A
    // search without a UID asks only idle cards (REQA).
    const auto listed = Activate(uid, !uid.empty(), true);
    if (!listed) {
        return Answer(kInListPassiveTarget, {0x00});
    }
    target_ = Target{card_->State() == sim::CardState::Protocol, false};
    return pn53x::InListPassiveTargetAnswer(std::span(&*listed, 1));
}

// PollNr Period Type1..TypeN: the first type the card answers to, as
// Type Len (Tg + the InListPassiveTarget data). No card: no target, at once.
Bytes Pn53xEngine::InAutoPoll(std::span<const uint8_t> args) {
    if (args.size() < 3 || args.size() > 17 || args[0] == 0 || args[1] == 0 || args[1] > 0x0F) {
        return kSyntaxError;
    }
    target_.reset();
    for (const uint8_t type : args.subspan(2)) {
        const bool typeA = type == kPollGenericPassive106 || type == kPollMifare || type == kPollIso14443_4A;
        if (!typeA || !CardReachable() || (type == kPollIso14443_4A && !card_->SpeaksIso14443_4())) {
            continue;
        }
        const auto listed = Activate({}, false, type != kPollMifare);
        if (!listed) {
            continue;
        }
        target_ = Target{card_->State() == sim::CardState::Protocol, false};
        // The target as InListPassiveTarget lists it (Tg onwards, after D5 4B NbTg).
        const Bytes answer = pn53x::InListPassiveTargetAnswer(std::span(&*listed, 1));
        const Bytes found(answer.begin() + 3, answer.end());
        return Answer(kInAutoPoll, {0x01, type, static_cast<uint8_t>(found.size())}, found);
    }
    return Answer(kInAutoPoll, {0x00});
}

// Tg: the deselected target is woken (WUPA) and selected again by its UID.
Bytes Pn53xEngine::InSelect(std::span<const uint8_t> args) {
    if (args.size() != 1) {
        return kSyntaxError;
    }
    if (!target_ || args[0] != 0x01) {
        return Answer(kInSelect, {lastError_ = kCommandNotAcceptable});
    }
    if (!CardReachable()) {
        return Answer(kInSelect, {lastError_ = kTimeout});
    }
    const auto uid = card_->Identity().uid;
    if (!Activate(uid, true, true)) {
        return Answer(kInSelect, {lastError_ = kTimeout});
    }
    *target_ = Target{card_->State() == sim::CardState::Protocol, false};
    return Answer(kInSelect, {lastError_ = kOk});
}

// An ISO/IEC 14443-4 target gets S(DESELECT) and halts; a MIFARE target is
// only forgotten by the chip (nothing goes over the air), so it stays
// active and the next activation finds it again. InRelease also drops the
// target, so that InSelect cannot take it back.
Bytes Pn53xEngine::InDeselectOrRelease(uint8_t command, std::span<const uint8_t> args) {
    if (args.size() != 1) {
        return kSyntaxError;
    }
    const uint8_t tg = args[0];
    if (!target_) {
        return Answer(command, {lastError_ = tg == 0x00 ? kOk : kCommandNotAcceptable});
    }
    if (tg != 0x00 && tg != 0x01) {
        return Answer(command, {lastError_ = kCommandNotAcceptable});
    }
    if (CardReachable() && card_->State() == sim::CardState::Protocol) {
        const uint8_t deselect[] = {0xC2};
        card_->ReceiveBlock(deselect);
    }
    if (command == kInRelease) {
        target_.reset();
    } else {
        target_->deselected = true;
    }
    return Answer(command, {lastError_ = kOk});
}

Bytes Pn53xEngine::InDataExchange(std::span<const uint8_t> args) {
    if (args.size() < 2) {
        return kSyntaxError;
    }
    if (!target_ || target_->deselected || (args[0] & 0x3F) != 0x01) {
        return Answer(kInDataExchange, {lastError_ = kCommandNotAcceptable});
    }
    if (!CardReachable()) {
        return Answer(kInDataExchange, {lastError_ = kTimeout});
    }
    CheckCipher();
    const auto payload = args.subspan(1);
    Bytes data;
    uint8_t status = kTimeout;
    if (card_->State() == sim::CardState::Protocol) {
        // The chip frames the data as an I-block and handles the block numbers.
        status = ChipStatus(card_->Exchange(payload, data));
    } else {
        status = CardCommand(payload, data);
    }
    if (status != kOk) {
        data.clear();
    }
    lastError_ = status;
    return Answer(kInDataExchange, {status}, data);
}

// A command to a card at layer 3, through the card's one entry. The chip
// runs Crypto1 for AUTH (the key and the UID it was given travel with the
// command) and sends the data of WRITE and of the value commands as a
// second frame. An answer of data or an ACK is success; a NAK the chip
// reports as a MIFARE error, silence as a timeout (an AUTH that goes
// unanswered failed).
uint8_t Pn53xEngine::CardCommand(std::span<const uint8_t> command, Bytes& out) {
    const uint8_t code = command[0];
    sim::CardReply reply;
    if (IsTwoFrameCommand(code) && command.size() > 2) {
        const size_t operand = code == card::kWrite ? 16 : 4;
        if (command.size() != 2 + operand) {
            return kTimeout;  // a frame the card cannot take: it stays silent
        }
        reply = card_->Receive(command.first(2));
        if (reply.IsAck()) {
            reply = card_->Receive(command.subspan(2));
        }
    } else {
        reply = card_->Receive(command);
    }
    if (IsAuthentication(code)) {
        registers_.SetCrypto1On(reply.IsAck());
    }
    switch (reply.kind) {
    case sim::CardReply::Kind::Data:
        out = std::move(reply.data);
        return kOk;
    case sim::CardReply::Kind::Ack:
    case sim::CardReply::Kind::Accepted:
        return kOk;
    case sim::CardReply::Kind::Nak:
        return kMifareAuthenticationError;
    case sim::CardReply::Kind::Silence:
        break;
    }
    return IsAuthentication(code) ? kMifareAuthenticationError : kTimeout;
}

// Raw frames, framed as the CIU registers say: TxLastBits for short frames,
// the CRC appended (TxCRCEn) or left to the host, parity by the chip or by
// the host (ManualRCV ParityDisable), the answer's CRC checked and removed
// (RxCRCEn) or passed on, RxLastBits for the answer's last byte.
Bytes Pn53xEngine::InCommunicateThru(std::span<const uint8_t> args) {
    registers_.SetRxLastBits(0);
    if (!CardReachable() || args.empty()) {
        return Answer(kInCommunicateThru, {lastError_ = kTimeout});
    }
    CheckCipher();
    AirBits sent{Bytes(args.begin(), args.end()), registers_.TxLastBits()};
    if (registers_.ParityOff()) {
        auto stripped = StripParity(sent);
        if (!stripped) {
            card_->UnexpectedFrame();  // a parity error: the card takes it as a broken frame
            return Answer(kInCommunicateThru, {lastError_ = kTimeout});
        }
        sent = std::move(*stripped);
    }
    AirFrame frame{std::move(sent.bytes), sent.lastBits, registers_.TxCrc()};
    if (!frame.crc && frame.lastBits == 8 && EndsWithCrcA(frame.bytes)) {
        frame.bytes.resize(frame.bytes.size() - 2);  // the host's own CRC
        frame.crc = true;
    }
    auto answer = air_.Transmit(frame);
    if (!answer) {
        return Answer(kInCommunicateThru, {lastError_ = kTimeout});
    }
    if (registers_.RxCrc() && !answer->crc) {
        return Answer(kInCommunicateThru, {lastError_ = kCrcError});
    }
    if (answer->crc && !registers_.RxCrc()) {
        AppendCrcA(answer->bytes);
    }
    AirBits received{std::move(answer->bytes), answer->lastBits};
    if (registers_.ParityOff()) {
        received = AddParity(received);
    }
    registers_.SetRxLastBits(received.lastBits % 8);
    return Answer(kInCommunicateThru, {lastError_ = kOk}, received.bytes);
}

}  // namespace vreader
