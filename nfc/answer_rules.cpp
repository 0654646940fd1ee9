// SPDX-License-Identifier: Apache-2.0
#include "nfc/answer_rules.h"

#include "reader/pn53x/pn53x.h"

namespace nfc_reader {

namespace {

using namespace pn53x;

// The answers libnfc's pn53x_transceive reads a status byte from, always
// (even when none came), and aborts on when it has NAD (bit 7) set; MI
// (bit 6) too, or it chains without a length check.
bool LeadsWithStatus(uint8_t command) {
    switch (command) {
        case kPowerDown: case kInDataExchange: case kInCommunicateThru: case kInJumpForPsl: case kInPsl:
        case kInAtr: case kInSelect: case kInJumpForDep: case kTgGetData: case kTgGetInitiatorCommand:
        case kTgSetData: case kTgResponseToInitiator: case kTgSetGeneralBytes: case kTgSetMetaData:
        case kInDeselect: case kInRelease:
            return true;
        default:
            return false;
    }
}

// InListPassiveTarget for one type A target at 106 kbit/s, as libnfc decodes
// it (pn53x_decode_target_data): NbTg, then Tg ATQA(2) SAK NFCIDLength NFCID,
// then, when any byte follows, an ATS whose TL counts itself.
std::string RefuseTypeATargets(std::span<const uint8_t> data) {
    if (data.empty()) {
        return "no target count";
    }
    if (data[0] == 0) {
        return data.size() == 1 ? "" : "bytes after a count of no target";
    }
    if (data[0] != 1) {
        return "more targets than asked for";
    }
    if (data.size() < 6) {
        return "a target cut short";
    }
    const size_t uidLength = data[5];
    if (uidLength != 4 && uidLength != 7 && uidLength != 10) {
        return "a UID length of " + std::to_string(uidLength);
    }
    const size_t atsAt = 6 + uidLength;
    if (data.size() < atsAt) {
        return "a UID cut short";
    }
    if (data.size() == atsAt) {
        return "";
    }
    const size_t tl = data[atsAt];
    if (tl == 0 || atsAt + tl != data.size()) {
        return "an ATS length of " + std::to_string(tl) + " over " + std::to_string(data.size() - atsAt) + " bytes";
    }
    return "";
}

}  // namespace

std::string RefuseAnswer(std::span<const uint8_t> command, std::span<const uint8_t> answer) {
    if (answer.size() == 1 && answer[0] == kErrorFrame) {
        return "";
    }
    if (command.size() < 2) {
        return "an answer to no command";
    }
    const uint8_t code = command[1];
    if (answer.size() < 2 || answer[0] != kChipFrame || answer[1] != AnswerCode(code)) {
        return "not the answer to this command";
    }
    const std::span<const uint8_t> data = answer.subspan(2);
    if (LeadsWithStatus(code)) {
        if (data.empty()) {
            return "no status byte";
        }
        if ((data[0] & 0xC0) != 0 && code != kInDeselect && code != kInRelease) {
            return (data[0] & 0x80) != 0 ? "a status byte claiming a NAD" : "a status byte claiming more to come (MI)";
        }
        return "";
    }
    switch (code) {
        case kGetFirmwareVersion:
            return data.size() == 4 ? "" : "a firmware version of " + std::to_string(data.size()) + " bytes";
        case kReadRegister:
            // One byte per register asked for (two address bytes each).
            return data.size() == (command.size() - 2) / 2 ? "" : "not one byte per register";
        case kDiagnose:
            if (command.size() > 2 && command[2] == kAttentionRequest && data.empty()) {
                return "no status byte";
            }
            return "";
        case kInListPassiveTarget:
            if (command.size() > 3 && command[3] == kTypeA106) {
                return RefuseTypeATargets(data);
            }
            return data.size() == 1 && data[0] == 0 ? "" : "a target of a kind the library never lists";
        case kInAutoPoll:
            return "an answer to a command the library never sends";
        default:
            return "";
    }
}

}  // namespace nfc_reader
