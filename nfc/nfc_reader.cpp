// SPDX-License-Identifier: Apache-2.0
#include "nfc/nfc_reader.h"

#include <nfc/nfc.h>

#include <algorithm>
#include <array>

#include "card/commands.h"
#include "card/type2_identification.h"
#include "nfc/libnfc_status.h"
#include "reader/reader_status.h"
#include "card/value_block.h"

namespace nfc_reader {

namespace {

// The whole of an operation, opening the device included, stays under a
// second, with room for the watchdog's period and a loaded machine.
constexpr std::chrono::milliseconds kCallBudget{800};


bool IsDeviceError(int res) { return res == NFC_EIO || res == NFC_ETIMEOUT || res == NFC_EOPABORTED; }

// A card command that failed: the device's own failure, or the card's refusal.
reader::WireStatus Refusal(int res) { return IsDeviceError(res) ? DeviceFailure(res) : reader::kRefused; }

reader::ReaderCore::Options CoreOptions() {
    reader::ReaderCore::Options options;
    options.exchangeActivatesFirst = true;  // the chip runs the block protocol once RATS is answered
    options.lockWait = kCallBudget;         // a call queued behind a stuck one still ends in time
    options.lockTimeoutStatus = BRISKOLT_DEVICE_TIMEOUT;
    return options;
}

// The second stage of the identification for SAK 00, over the chip: the
// probes go to the chip's target, and the card is selected again with raw
// frames (WUPA, anticollision, select), as WireSelect does a listed card.
class ChipProbe : public card::Type2Probe {
public:
    ChipProbe(nfc_device& device, FramingState& framing) : device_(device), framing_(framing) {}

    std::optional<std::vector<uint8_t>> Transceive(std::span<const uint8_t> frame) override {
        std::vector<uint8_t> answer;
        if (Failed(ExchangeThroughChip(device_, framing_, frame, answer))) {
            return std::nullopt;
        }
        return answer;
    }

    // A card halfway through an authentication takes the first WUPA as
    // unexpected and falls silent; the second wakes it.
    bool Reselect() override {
        bool answered = false;
        for (int wupa = 0; wupa < 2 && !answered && deviceError_ == 0; ++wupa) {
            uint8_t atqa[2];
            const int res = SendWupa(device_, framing_, atqa);
            answered = !Failed(res) && res == 2;
        }
        std::vector<uint8_t> uid;
        uint8_t sak = 0;
        return answered && !Failed(SelectReadyCard(device_, framing_, uid, sak));
    }

    // The device's own failure during a probe (0: none), which ends the select.
    int DeviceError() const { return deviceError_; }

private:
    bool Failed(int res) {
        if (IsDeviceError(res) && deviceError_ == 0) {
            deviceError_ = res;
        }
        return res < 0;
    }

    int deviceError_ = 0;
    nfc_device& device_;
    FramingState& framing_;
};

// The family behind SAK 00 written into card; refused when the card did not
// come back after a probe, the device's failure when it failed.
reader::WireStatus IdentifyType2Card(nfc_device& device, FramingState& framing, reader::CardFacts& card) {
    if (card.sak != 0x00) {
        return BRISKOLT_OK;
    }
    ChipProbe probe(device, framing);
    const auto type = card::IdentifyType2(probe);
    if (probe.DeviceError() != 0) {
        return DeviceFailure(probe.DeviceError());
    }
    if (!type) {
        return reader::kRefused;
    }
    reader::ApplyCardType(card, *type);
    return BRISKOLT_OK;
}

}  // namespace

NfcReader::NfcReader(std::string connstring, PortGuardOpener guardPort, bool watched)
    : ReaderCore(CoreOptions()),
      link_(std::move(connstring), kCallBudget, [this](nfc_device& device) { return OnOpened(device); },
            std::move(guardPort), watched) {}

// A freshly opened chip: infinite polling off (a select gives up when no card
// answers), no automatic RATS (ProGetAts sends it), the field as the caller
// last set it. The card it finds is not known until selected.
ReaderStatus NfcReader::OnOpened(nfc_device& device) {
    framing_ = FramingState{};
    listed_ = false;
    ForgetCard();
    for (const auto& [property, value] : {std::pair{NP_INFINITE_SELECT, false}, std::pair{NP_AUTO_ISO14443_4, false},
                                          std::pair{NP_HANDLE_PARITY, true}, std::pair{NP_ACTIVATE_FIELD, FieldOn()}}) {
        if (const int res = nfc_device_set_property_bool(&device, property, value); res < 0) {
            return DeviceFailure(res);
        }
    }
    return BRISKOLT_OK;
}

ReaderStatus NfcReader::WireSession(reader::CallRef body) {
    return link_
        .Run(CallStarted(),
             [this, &body](nfc_device& device) {
                 device_ = &device;
                 const ReaderStatus s = body();
                 device_ = nullptr;
                 return s;
             });
}

// libnfc describes the chip on a line "chip: PN532 v1.6".
ReaderStatus NfcReader::WireFirmware(std::string& text) {
    return link_
        .Run(CallStarted(),
             [&text](nfc_device& device) -> ReaderStatus {
                 char* about = nullptr;
                 if (const int res = nfc_device_get_information_about(&device, &about); res < 0) {
                     return DeviceFailure(res);
                 }
                 const std::string all = about;
                 nfc_free(about);
                 const std::string prefix = "chip: ";
                 const auto at = all.find(prefix);
                 if (at == std::string::npos) {
                     return BRISKOLT_CHIP_ERROR;
                 }
                 text = all.substr(at + prefix.size());
                 text.resize(std::min(text.find('\n'), text.size()));
                 return BRISKOLT_OK;
             });
}

// A Type 2 card goes back to idle after a NAK; it is selected again at once,
// as the simulated reader does, so that the card the core holds selected is.
reader::WireStatus NfcReader::CardCommand(std::span<const uint8_t> command, std::vector<uint8_t>& answer) {
    const int res = ExchangeThroughChip(*device_, framing_, command, answer);
    if (res < 0 && !IsDeviceError(res) && SelectedCard() && SelectedCard()->type.memory == reader::Memory::Ultralight) {
        ChipProbe(*device_, framing_).Reselect();
    }
    return res < 0 ? Refusal(res) : BRISKOLT_OK;
}

reader::WireStatus NfcReader::WireRequest(uint16_t& atqa) {
    uint8_t bytes[2] = {};
    if (const int res = SendReqa(*device_, framing_, bytes); res < 0) {
        return Refusal(res);
    }
    atqa = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));  // least significant byte first on air
    return BRISKOLT_OK;
}

// The chip's own select (InListPassiveTarget, one type A target at 106
// kbit/s) starts with REQA, which a halted card ignores and a card woken from
// halt takes as unexpected (and halts again). So once the chip holds the card
// as its target, the card is selected with raw frames, as ISO/IEC 14443-3
// has a reader do it: WUPA (a selected card takes the first as unexpected
// and falls silent, so a second follows), anticollision and select; the chip
// keeps its target. Before that: WUPA to wake a halted card (not to a card
// held selected, which would fall silent), then the chip's select.
reader::WireStatus NfcReader::WireSelect(bool wasSelected, reader::CardFacts& card) {
    bool answered = false;
    for (int wupa = 0; wupa < (listed_ ? 2 : wasSelected ? 0 : 1) && !answered; ++wupa) {
        uint8_t atqa[2];
        const int res = SendWupa(*device_, framing_, atqa);
        if (IsDeviceError(res)) {
            return DeviceFailure(res);
        }
        answered = res == 2;
    }
    if (listed_) {
        if (!answered) {
            return reader::kRefused;
        }
        std::vector<uint8_t> uid;
        uint8_t sak = 0;
        if (const int res = SelectReadyCard(*device_, framing_, uid, sak); res < 0) {
            return Refusal(res);
        }
        card = reader::FactsFromSak(uid, sak);
        return IdentifyType2Card(*device_, framing_, card);
    }
    nfc_target target{};
    const int res = nfc_initiator_select_passive_target(device_, {NMT_ISO14443A, NBR_106}, nullptr, 0, &target);
    if (res <= 0) {
        return res < 0 ? Refusal(res) : reader::kRefused;
    }
    // libnfc's target structures are packed: copy the fields, bind no reference.
    const nfc_iso14443a_info& info = target.nti.nai;
    const size_t uidLength = std::min(size_t{info.szUidLen}, sizeof info.abtUid);
    if (uidLength < 4) {
        return BRISKOLT_CHIP_ERROR;
    }
    const auto atqa = static_cast<uint16_t>(info.abtAtqa[0] << 8 | info.abtAtqa[1]);  // most significant first
    card = reader::FactsFromSak(std::span<const uint8_t>(info.abtUid, uidLength), info.btSak, atqa);
    listed_ = true;
    return IdentifyType2Card(*device_, framing_, card);
}

// HLTA: a halted card never answers, which is success.
reader::WireStatus NfcReader::WireHalt() {
    const int res = SendHlta(*device_, framing_);
    return res < 0 ? DeviceFailure(res) : BRISKOLT_OK;
}

// MIFARE AUTH through the chip, which runs Crypto1 with the UID's last four bytes.
reader::WireStatus NfcReader::WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) {
    const reader::CardFacts& card = *SelectedCard();
    std::vector<uint8_t> command{key == card::KeyType::A ? card::kAuthKeyA : card::kAuthKeyB,
                                 static_cast<uint8_t>(card.layout.FirstBlock(sector))};
    command.insert(command.end(), keyBytes.begin(), keyBytes.end());
    command.insert(command.end(), card.uid.end() - 4, card.uid.end());
    std::vector<uint8_t> answer;
    return CardCommand(command, answer);
}

// READ answers 16 bytes: a Classic block, or four Ultralight pages.
reader::WireStatus NfcReader::WireReadBlock(int block, std::array<uint8_t, 16>& out) {
    const uint8_t command[] = {card::kRead, static_cast<uint8_t>(block)};
    std::vector<uint8_t> answer;
    if (const reader::WireStatus s = CardCommand(command, answer); s != BRISKOLT_OK) {
        return s;
    }
    if (answer.size() != out.size()) {
        return BRISKOLT_CHIP_ERROR;
    }
    std::copy(answer.begin(), answer.end(), out.begin());
    return BRISKOLT_OK;
}

// WRITE of a Classic block, or the Ultralight WRITE of one page.
reader::WireStatus NfcReader::WireWriteBlock(int block, std::span<const uint8_t> data) {
    std::vector<uint8_t> command{data.size() == 4 ? card::kUltralightWrite : card::kWrite, static_cast<uint8_t>(block)};
    command.insert(command.end(), data.begin(), data.end());
    std::vector<uint8_t> answer;
    return CardCommand(command, answer);
}

// The card's own INCREMENT or DECREMENT into its transfer buffer (amount
// least significant byte first), then TRANSFER back to the same block.
reader::WireStatus NfcReader::WireValueStep(int block, card::ValueChange change, int32_t amount) {
    std::vector<uint8_t> step{change == card::ValueChange::Increment ? card::kIncrement : card::kDecrement,
                              static_cast<uint8_t>(block), 0, 0, 0, 0};
    card::WriteInt32Le(amount, step.data() + 2);
    const uint8_t transfer[] = {card::kTransfer, static_cast<uint8_t>(block)};
    std::vector<uint8_t> answer;
    for (const std::span<const uint8_t> command : {std::span<const uint8_t>(step), std::span<const uint8_t>(transfer)}) {
        if (const reader::WireStatus s = CardCommand(command, answer); s != BRISKOLT_OK) {
            return s;
        }
    }
    return BRISKOLT_OK;
}

reader::WireStatus NfcReader::WireActivate(std::vector<uint8_t>& ats) {
    const int res = SendRats(*device_, framing_, ats);
    return res < 0 ? Refusal(res) : BRISKOLT_OK;
}

// One APDU; the chip does the block protocol (chaining, waiting time extensions).
reader::WireStatus NfcReader::WireExchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
    const int res = ExchangeThroughChip(*device_, framing_, apdu, response);
    if (res == NFC_EOVFLOW) {
        return BRISKOLT_RESPONSE_TOO_LONG;
    }
    return res < 0 ? Refusal(res) : BRISKOLT_OK;
}

// S(DESELECT) as a raw frame: the card halts, and the chip keeps its target
// for the card's next selection (InDeselect would drop it).
reader::WireStatus NfcReader::WireDeselect() {
    const int res = SendDeselect(*device_, framing_);
    return IsDeviceError(res) ? DeviceFailure(res) : BRISKOLT_OK;
}

// The field off drops the chip's target with the card's power.
ReaderStatus NfcReader::WireField(bool on) {
    const int res = nfc_device_set_property_bool(device_, NP_ACTIVATE_FIELD, on);
    if (!on) {
        listed_ = false;
    }
    return res < 0 ? DeviceFailure(res) : BRISKOLT_OK;
}

}  // namespace nfc_reader
