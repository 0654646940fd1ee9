#include "sim/model/card.h"

#include "reader/reader_status.h"

namespace sim {

std::optional<uint16_t> Card::Request() {
    switch (state_) {
    case CardState::Idle:
        SetState(CardState::Ready);
        return identity_.atqa;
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
    if (state_ == CardState::Halt) {
        wokenFromHalt_ = true;
        SetState(CardState::Ready);
        return identity_.atqa;
    }
    return Request();
}

void Card::WakeUpAndSelect() {
    // A card woken by a WUPA alone (READY*) stays marked when it is then
    // selected (ACTIVE*), as ISO/IEC 14443-3 has it.
    wokenFromHalt_ = state_ == CardState::Halt || (state_ == CardState::Ready && wokenFromHalt_);
    SetState(CardState::Active);
    ResetSession();  // a re-selection starts afresh even from active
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
}

bool Card::Iso14443_4Reachable() const {
    return SpeaksIso14443_4() && (state_ == CardState::Active || state_ == CardState::Protocol);
}

ReaderStatus Card::Rats(std::vector<uint8_t>& ats) {
    if (!Iso14443_4Reachable()) {
        return BRISKOLT_NOT_ISO14443_4;
    }
    SetState(CardState::Protocol);
    const auto answer = Ats();
    ats.assign(answer.begin(), answer.end());
    return BRISKOLT_OK;
}

ReaderStatus Card::Exchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
    if (!Iso14443_4Reachable()) {
        return BRISKOLT_NOT_ISO14443_4;
    }
    SetState(CardState::Protocol);
    response = ProcessApdu(apdu);
    return BRISKOLT_OK;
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

void Card::SetState(CardState state) {
    if (state != state_) {
        state_ = state;
        ResetSession();
    }
}

std::vector<uint8_t> Card::ProcessApdu(std::span<const uint8_t>) { return {}; }

ReaderStatus Card::Login(int32_t, card::KeyType, std::span<const uint8_t, 6>) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus Card::ReadValue(int32_t, int32_t&) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus Card::WriteValue(int32_t, int32_t) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus Card::Increment(int32_t, int32_t) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus Card::Decrement(int32_t, int32_t) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus Card::ChangeKeyA(int32_t, std::span<const uint8_t, 6>) { return BRISKOLT_NOT_SUPPORTED; }

}  // namespace sim
