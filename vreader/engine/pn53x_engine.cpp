// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/pn53x_engine.h"

#include <algorithm>

namespace vreader {

using namespace pn53x;

Bytes Pn53xEngine::Answer(uint8_t command, std::initializer_list<uint8_t> head, std::span<const uint8_t> tail) {
    Bytes answer;
    answer.reserve(2 + head.size() + tail.size());
    answer.push_back(kChipFrame);
    answer.push_back(AnswerCode(command));
    answer.insert(answer.end(), head.begin(), head.end());
    answer.insert(answer.end(), tail.begin(), tail.end());
    return answer;
}

namespace {

// RFConfiguration: the length of each item's settings.
std::optional<size_t> RfItemLength(uint8_t item) {
    switch (item) {
    case kRfField: case kRfMaxRtyCom: return 1;
    case kRfTimings: case kRfMaxRetries: case kRfAnalogTypeB: return 3;
    case kRfAnalogTypeA106: return 11;
    case kRfAnalog212424: return 8;
    case kRfAnalogIso14443_4: return 9;
    default: return std::nullopt;
    }
}

}  // namespace

Pn53xEngine::Pn53xEngine(sim::Card* card) : card_(card), air_(card) {}

void Pn53xEngine::SetField(bool on) {
    if (!on && card_ != nullptr) {
        card_->FieldReset();
        target_.reset();
        registers_.SetCrypto1On(false);
    }
    fieldOn_ = on;
}

Bytes Pn53xEngine::Handle(std::span<const uint8_t> frame) {
    if (frame.size() < 2 || frame[0] != kHostFrame) {
        return kSyntaxError;
    }
    const uint8_t command = frame[1];
    const auto args = frame.subspan(2);
    switch (command) {
    case kDiagnose:
        return Diagnose(args);
    case kGetFirmwareVersion:
        return args.empty() ? Answer(command, {}, kFirmware) : kSyntaxError;
    case kGetGeneralStatus:
        return args.empty() ? GeneralStatus() : kSyntaxError;
    case kReadRegister: {
        if (args.empty() || args.size() % 2 != 0) {
            return kSyntaxError;
        }
        Bytes values;
        for (size_t i = 0; i < args.size(); i += 2) {
            values.push_back(registers_.Read(static_cast<uint16_t>(args[i] << 8 | args[i + 1])));
        }
        return Answer(command, {}, values);
    }
    case kWriteRegister:
        if (args.empty() || args.size() % 3 != 0) {
            return kSyntaxError;
        }
        for (size_t i = 0; i < args.size(); i += 3) {
            const auto address = static_cast<uint16_t>(args[i] << 8 | args[i + 1]);
            if (address == kRegStatus2 && registers_.Crypto1On() && (args[i + 2] & kCrypto1On) == 0) {
                cipherLost_ = true;
            }
            registers_.Write(address, args[i + 2]);
        }
        return Answer(command);
    case kSetParameters:
        if (args.size() != 1) {
            return kSyntaxError;
        }
        parameters_ = args[0];
        return Answer(command);
    case kSamConfiguration:
        // Mode (normal, virtual card, wired card, dual card), timeout, IRQ.
        if (args.empty() || args.size() > 3 || args[0] < 0x01 || args[0] > 0x04) {
            return kSyntaxError;
        }
        return Answer(command);
    case kPowerDown:
        // WakeUpEnable [GenerateIRQ]: the chip sleeps until the host's next frame.
        if (args.empty() || args.size() > 2) {
            return kSyntaxError;
        }
        return Answer(command, {kOk});
    case kRfConfiguration:
        return RfConfiguration(args);
    case kInListPassiveTarget:
        return InListPassiveTarget(args);
    case kInAutoPoll:
        return InAutoPoll(args);
    case kInDataExchange:
        return InDataExchange(args);
    case kInCommunicateThru:
        return InCommunicateThru(args);
    case kInDeselect:
    case kInRelease:
        return InDeselectOrRelease(command, args);
    case kInSelect:
        return InSelect(args);
    default:
        // Target mode (TgInitAsTarget and the other Tg commands), DEP, GPIO,
        // the serial baud rate, the RF regulation test: not emulated.
        return kSyntaxError;
    }
}

Bytes Pn53xEngine::Diagnose(std::span<const uint8_t> args) {
    if (args.empty()) {
        return kSyntaxError;
    }
    switch (args[0]) {
    case kCommunicationLineTest:
        return Answer(kDiagnose, {}, args);  // NumTst and the data, echoed
    case kRomTest:
    case kRamTest:
    case kSelfAntennaTest:
        return Answer(kDiagnose, {kOk});
    case kPollingTest:
        // 128 FeliCa polls at 212 or 424 kbit/s: a type A card answers none.
        if (args.size() != 2 || (args[1] != kFelica212 && args[1] != kFelica424)) {
            return kSyntaxError;
        }
        return Answer(kDiagnose, {0x80});
    case kEchoBackTest:
        return {};  // the chip turns target and echoes frames; the host hears nothing
    case kAttentionRequest: {
        // Presence of the ISO/IEC 14443-4 target: an R(NAK) it must answer.
        if (!target_ || !target_->iso14443_4) {
            return Answer(kDiagnose, {kCommandNotAcceptable});
        }
        const uint8_t rNak[] = {0xB2};
        const bool present = CardReachable() && card_->ReceiveBlock(rNak).has_value();
        return Answer(kDiagnose, {present ? kOk : kTimeout});
    }
    default:
        return kSyntaxError;
    }
}

// Err (the last error), Field (no external field), NbTg, each target's
// Tg BrRx BrTx Type (106 kbit/s, type A), then the SAM status.
Bytes Pn53xEngine::GeneralStatus() {
    if (target_ && !target_->deselected) {
        return Answer(kGetGeneralStatus, {lastError_, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
    }
    return Answer(kGetGeneralStatus, {lastError_, 0x00, 0x00, 0x00});
}

Bytes Pn53xEngine::RfConfiguration(std::span<const uint8_t> args) {
    const auto length = args.empty() ? std::nullopt : RfItemLength(args[0]);
    if (!length || args.size() != 1 + *length) {
        return kSyntaxError;
    }
    if (args[0] == kRfField) {
        SetField((args[1] & 0x01) != 0);
    } else if (args[0] == kRfMaxRetries) {
        maxRtyPassiveActivation_ = args[3];
    }
    return Answer(kRfConfiguration);
}

void Pn53xEngine::CheckCipher() {
    if (cipherLost_) {
        cipherLost_ = false;
        if (card_ != nullptr) {
            card_->UnexpectedFrame();
        }
    }
    if (card_ == nullptr || card_->State() != sim::CardState::Active) {
        registers_.SetCrypto1On(false);
    }
}

}  // namespace vreader
