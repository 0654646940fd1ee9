#include "vreader/engine/pn53x_engine.h"

#include <algorithm>

#include "card/commands.h"
#include "sim/model/classic_card.h"
#include "reader/reader_status.h"
#include "card/value_block.h"

namespace vreader {

namespace {

constexpr uint8_t kHostFrame = 0xD4;
constexpr uint8_t kChipFrame = 0xD5;
constexpr uint8_t kErrorFrame = 0x7F;

enum Command : uint8_t {
    kDiagnose = 0x00,
    kGetFirmwareVersion = 0x02,
    kReadRegister = 0x06,
    kWriteRegister = 0x08,
    kSetParameters = 0x12,
    kSamConfiguration = 0x14,
    kPowerDown = 0x16,
    kRfConfiguration = 0x32,
    kInDataExchange = 0x40,
    kInCommunicateThru = 0x42,
    kInDeselect = 0x44,
    kInListPassiveTarget = 0x4A,
    kInRelease = 0x52,
};

constexpr uint8_t kRfItemField = 0x01;
constexpr uint8_t kAutoRatsFlag = 0x10;
constexpr uint8_t kTypeA106 = 0x00;

bool IsMifareCommand(uint8_t code) {
    switch (code) {
    case card::kAuthKeyA: case card::kAuthKeyB: case card::kRead: case card::kWrite: case card::kUltralightWrite:
    case card::kDecrement: case card::kIncrement: case card::kRestore: case card::kTransfer:
        return true;
    default:
        return false;
    }
}

// What the chip reports for the card model's answer: a card that is not
// there or not in the state to answer stays silent (timeout); one that
// refuses answers NAK, which the chip reports as a MIFARE error.
uint8_t ChipStatus(ReaderStatus status) {
    switch (status) {
    case BRISKOLT_OK:
        return Pn53xEngine::kStatusOk;
    case BRISKOLT_NO_CARD:
    case BRISKOLT_POWERED_DOWN:
    case BRISKOLT_WRONG_STATE:
    case BRISKOLT_NOT_ISO14443_4:
        return Pn53xEngine::kStatusTimeout;
    default:
        return Pn53xEngine::kStatusMifareError;
    }
}

Bytes Answer(uint8_t command, std::initializer_list<uint8_t> head = {}, std::span<const uint8_t> tail = {}) {
    Bytes answer;
    answer.reserve(2 + head.size() + tail.size());
    answer.push_back(kChipFrame);
    answer.push_back(static_cast<uint8_t>(command + 1));
    answer.insert(answer.end(), head.begin(), head.end());
    answer.insert(answer.end(), tail.begin(), tail.end());
    return answer;
}

}  // namespace

Pn53xEngine::Pn53xEngine(sim::Card* card) : card_(card) {
    registers_[kRegisterControl] = 0x10;  // initiator mode, whole last byte
}

void Pn53xEngine::SetField(bool on) {
    if (!on && card_ != nullptr) {
        card_->FieldReset();
    }
    fieldOn_ = on;
}

uint8_t Pn53xEngine::ReadRegister(uint16_t address) const {
    const auto it = registers_.find(address);
    return it == registers_.end() ? 0 : it->second;
}

Bytes Pn53xEngine::Handle(std::span<const uint8_t> frame) {
    if (frame.size() < 2 || frame[0] != kHostFrame) {
        return {kErrorFrame};
    }
    const uint8_t command = frame[1];
    const auto args = frame.subspan(2);
    switch (command) {
    case kDiagnose:
        return Answer(command, {}, args);  // the communication test echoes everything
    case kGetFirmwareVersion:
        return Answer(command, {}, kFirmware);
    case kReadRegister: {
        if (args.size() % 2 != 0) {
            return {kErrorFrame};
        }
        Bytes values;
        for (size_t i = 0; i < args.size(); i += 2) {
            values.push_back(ReadRegister(static_cast<uint16_t>(args[i] << 8 | args[i + 1])));
        }
        return Answer(command, {}, values);
    }
    case kWriteRegister:
        if (args.size() % 3 != 0) {
            return {kErrorFrame};
        }
        for (size_t i = 0; i < args.size(); i += 3) {
            registers_[static_cast<uint16_t>(args[i] << 8 | args[i + 1])] = args[i + 2];
        }
        return Answer(command);
    case kSetParameters:
        if (args.empty()) {
            return {kErrorFrame};
        }
        autoRats_ = (args[0] & kAutoRatsFlag) != 0;
        return Answer(command);
    case kSamConfiguration:
        return Answer(command);
    case kPowerDown:
        return Answer(command, {kStatusOk});
    case kRfConfiguration:
        if (args.size() >= 2 && args[0] == kRfItemField) {
            SetField((args[1] & 0x01) != 0);
        }
        return Answer(command);
    case kInListPassiveTarget:
        return InListPassiveTarget(args);
    case kInDataExchange:
        return InDataExchange(args);
    case kInCommunicateThru:
        return InCommunicateThru(args);
    case kInDeselect:
        // An ISO/IEC 14443-4 target gets S(DESELECT), a MIFARE one HLTA:
        // either way it stays quiet until it is woken up again.
        if (CardReachable()) {
            if (card_->State() == sim::CardState::Protocol) {
                card_->Deselect();
            } else {
                card_->Halt();
            }
        }
        return Answer(command, {kStatusOk});
    case kInRelease:
        if (CardReachable() && card_->State() == sim::CardState::Protocol) {
            card_->Deselect();
        }
        return Answer(command, {kStatusOk});
    default:
        return {kErrorFrame};
    }
}

// One type A target at 106 kbit/s: REQA, anticollision, select, and RATS
// for an ISO/IEC 14443-4 card when automatic RATS is on. A halted card
// does not answer REQA.
Bytes Pn53xEngine::InListPassiveTarget(std::span<const uint8_t> args) {
    if (args.size() < 2 || args[0] == 0) {
        return {kErrorFrame};
    }
    if (args[1] != kTypeA106 || !CardReachable() || card_->State() == sim::CardState::Halt) {
        return Answer(kInListPassiveTarget, {0x00});
    }
    card_->WakeUpAndSelect();
    const sim::CardIdentity& id = card_->Identity();
    Bytes target{0x01, 0x01, static_cast<uint8_t>(id.atqa >> 8), static_cast<uint8_t>(id.atqa & 0xFF), id.sak,
                 static_cast<uint8_t>(id.uid.size())};
    target.insert(target.end(), id.uid.begin(), id.uid.end());
    if (autoRats_ && card_->SpeaksIso14443_4()) {
        Bytes ats;
        if (card_->Rats(ats) == BRISKOLT_OK) {
            target.insert(target.end(), ats.begin(), ats.end());
        }
    }
    return Answer(kInListPassiveTarget, {}, target);
}

Bytes Pn53xEngine::InDataExchange(std::span<const uint8_t> args) {
    if (args.size() < 2) {
        return {kErrorFrame};
    }
    const auto payload = args.subspan(1);
    if (args[0] != 0x01 || !CardReachable()) {
        return Answer(kInDataExchange, {kStatusTimeout});
    }
    Bytes data;
    uint8_t status = kStatusTimeout;
    const bool apdu = card_->SpeaksIso14443_4() &&
                      (card_->State() == sim::CardState::Protocol || !IsMifareCommand(payload[0]));
    if (apdu) {
        status = ChipStatus(card_->Exchange(payload, data));
    } else if (IsMifareCommand(payload[0])) {
        status = MifareCommand(payload, data);
    }
    if (status != kStatusOk) {
        data.clear();
    }
    return Answer(kInDataExchange, {status}, data);
}

uint8_t Pn53xEngine::MifareCommand(std::span<const uint8_t> command, Bytes& out) {
    if (command.size() < 2) {
        return kStatusTimeout;  // a frame the card cannot take: it stays silent
    }
    const uint8_t code = command[0];
    const int32_t block = command[1];
    const auto operand = command.subspan(2);
    auto* classic = dynamic_cast<sim::ClassicCard*>(card_);
    switch (code) {
    case card::kAuthKeyA:
    case card::kAuthKeyB: {
        if (operand.size() != 10) {
            return kStatusTimeout;
        }
        if (classic == nullptr || !classic->Layout().ValidBlock(block)) {
            return kStatusMifareError;
        }
        // The chip seeds Crypto1 with the UID the host gives: with another
        // card's UID the card's answer makes no sense, as with a wrong key.
        const auto& uid = card_->Identity().uid;
        if (!std::equal(uid.end() - 4, uid.end(), operand.begin() + 6) && card_->State() == sim::CardState::Active) {
            card_->FallSilent();
            return kStatusMifareError;
        }
        const auto key = code == card::kAuthKeyA ? card::KeyType::A : card::KeyType::B;
        return ChipStatus(classic->Login(classic->Layout().SectorOf(block), key, operand.first<6>()));
    }
    case card::kRead: {
        std::array<uint8_t, 16> data{};
        const ReaderStatus status = card_->ReadBlock(block, data);
        if (status == BRISKOLT_OK) {
            out.assign(data.begin(), data.end());
        }
        return ChipStatus(status);
    }
    case card::kWrite:
    case card::kUltralightWrite: {
        const size_t count = code == card::kWrite ? 16 : 4;
        if (operand.size() != count) {
            return kStatusTimeout;
        }
        std::array<uint8_t, 16> data{};
        std::copy(operand.begin(), operand.end(), data.begin());
        return ChipStatus(card_->WriteBlock(block, data, static_cast<int32_t>(count)));
    }
    case card::kIncrement:
    case card::kDecrement:
    case card::kRestore: {
        if (classic == nullptr) {
            return kStatusMifareError;
        }
        if (operand.size() != 4 && !(code == card::kRestore && operand.empty())) {
            return kStatusTimeout;
        }
        const int32_t amount = operand.empty() ? 0 : card::ReadInt32Le(operand.data());  // on air: LSB first
        const auto op = code == card::kIncrement ? sim::ClassicCard::ValueLoad::Increment
                        : code == card::kDecrement ? sim::ClassicCard::ValueLoad::Decrement
                                             : sim::ClassicCard::ValueLoad::Restore;
        return ChipStatus(classic->LoadValue(block, op, amount));
    }
    case card::kTransfer:
        return classic == nullptr ? kStatusMifareError : ChipStatus(classic->Transfer(block));
    default:
        return kStatusTimeout;
    }
}

// Raw frames. The chip cannot tell what the card made of them: a card that
// does not answer is a timeout, and HLTA is never answered.
Bytes Pn53xEngine::InCommunicateThru(std::span<const uint8_t> data) {
    if (!CardReachable() || data.empty()) {
        return Answer(kInCommunicateThru, {kStatusTimeout});
    }
    const bool shortFrame = (ReadRegister(kRegisterBitFraming) & 0x07) == card::kShortFrameBits;
    if (shortFrame && data.size() == 1 && (data[0] == card::kReqa || data[0] == card::kWupa)) {
        const auto atqa = data[0] == card::kReqa ? card_->Request() : card_->WakeUp();
        if (!atqa) {
            return Answer(kInCommunicateThru, {kStatusTimeout});
        }
        // The ATQA as it comes over the air: least significant byte first.
        return Answer(kInCommunicateThru,
                      {kStatusOk, static_cast<uint8_t>(*atqa & 0xFF), static_cast<uint8_t>(*atqa >> 8)});
    }
    if (std::equal(data.begin(), data.end(), card::kHlta.begin(), card::kHlta.end())) {
        card_->Halt();
        return Answer(kInCommunicateThru, {kStatusTimeout});
    }
    if (data.size() == 2 && data[0] == card::kRats) {
        Bytes ats;
        if (card_->Rats(ats) == BRISKOLT_OK) {
            return Answer(kInCommunicateThru, {kStatusOk}, ats);
        }
    }
    return Answer(kInCommunicateThru, {kStatusTimeout});
}

}  // namespace vreader
