#include "nfc/nfc_reader.h"

#include <nfc/nfc.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "nfc/air_commands.h"
#include "sim/formats/exchange_buffers.h"
#include "sim/formats/hex_text.h"
#include "nfc/libnfc_status.h"
#include "reader/reader_status.h"
#include "sim/formats/classic_rules.h"
#include "sim/formats/value_block.h"

namespace nfc_reader {

namespace {

// The whole of an operation, opening the device included, stays under a
// second, with room for the watchdog's period and a loaded machine.
constexpr std::chrono::milliseconds kCallBudget{800};

constexpr uint8_t kMifareRead = 0x30;
constexpr uint8_t kMifareWrite = 0xA0;
constexpr uint8_t kUltralightWrite = 0xA2;
constexpr uint8_t kMifareIncrement = 0xC1;
constexpr uint8_t kMifareDecrement = 0xC0;
constexpr uint8_t kMifareTransfer = 0xB0;
constexpr uint8_t kAuthKeyA = 0x60;
constexpr uint8_t kAuthKeyB = 0x61;

bool IsDeviceError(int res) { return res == NFC_EIO || res == NFC_ETIMEOUT || res == NFC_EOPABORTED; }

// A card command that failed: the device's own failure, or the card's refusal.
ReaderStatus Refusal(int res, ReaderStatus refused) { return IsDeviceError(res) ? DeviceFailure(res) : refused; }

}  // namespace

NfcReader::NfcReader(std::string connstring)
    : link_(std::move(connstring), kCallBudget, [this](nfc_device& device) { return OnOpened(device); }) {}

// A freshly opened chip: infinite polling off (a select gives up when no card
// answers), no automatic RATS (ProGetAts sends it), the field as the caller
// last set it. The card it finds is not selected.
ReaderStatus NfcReader::OnOpened(nfc_device& device) {
    framing_ = FramingState{};
    field_.Deselected();
    field_.card.reset();
    for (const auto& [property, value] : {std::pair{NP_INFINITE_SELECT, false}, std::pair{NP_AUTO_ISO14443_4, false},
                                          std::pair{NP_HANDLE_PARITY, true}, std::pair{NP_ACTIVATE_FIELD, fieldOn_}}) {
        if (const int res = nfc_device_set_property_bool(&device, property, value); res < 0) {
            return DeviceFailure(res);
        }
    }
    return BRISKOLT_OK;
}

ReaderStatus NfcReader::GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) {
    if (version == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    auto result = link_.Run([](nfc_device& device, std::vector<uint8_t>& out) -> ReaderStatus {
        // libnfc describes the chip on a line "chip: PN532 v1.6".
        char* about = nullptr;
        if (const int res = nfc_device_get_information_about(&device, &about); res < 0) {
            return DeviceFailure(res);
        }
        const std::string text = about;
        nfc_free(about);
        const std::string prefix = "chip: ";
        const auto at = text.find(prefix);
        if (at == std::string::npos) {
            return BRISKOLT_CHIP_ERROR;
        }
        std::string chip = text.substr(at + prefix.size());
        chip.resize(std::min({chip.find('\n'), chip.size(), size_t{BRISKOLT_VERSION_SIZE - 1}}));
        out.assign(chip.begin(), chip.end());
        return BRISKOLT_OK;
    });
    if (result.status == BRISKOLT_OK) {
        std::memset(version, 0, BRISKOLT_VERSION_SIZE);
        std::copy(result.bytes.begin(), result.bytes.end(), version);
    }
    return result.status;
}

ReaderStatus NfcReader::MifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) {
    if (atq == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    auto result = link_.Run([this](nfc_device& device, std::vector<uint8_t>& out) -> ReaderStatus {
        if (!fieldOn_) {
            return BRISKOLT_POWERED_DOWN;
        }
        // Whatever the card was doing, a REQA ends it (a selected card takes
        // it as an unexpected command).
        field_.Deselected();
        uint8_t atqa[2] = {};
        const int res = SendReqa(device, framing_, atqa);
        if (res < 0) {
            return Refusal(res, BRISKOLT_NO_CARD);
        }
        out.assign(atqa, atqa + 2);
        return BRISKOLT_OK;
    });
    if (result.status == BRISKOLT_OK) {
        std::copy(result.bytes.begin(), result.bytes.end(), atq);
    }
    return result.status;
}

// WUPA, then anticollision and select by the chip (InListPassiveTarget, one
// type A target at 106 kbit/s, whose REQA a halted card ignores). The WUPA
// wakes a halted card. A card this library holds selected gets no WUPA (it
// would take it as an unexpected command and fall silent): the chip selects
// it again directly. out: UID then SAK.
ReaderStatus NfcReader::Select(nfc_device& device, std::vector<uint8_t>& out) {
    if (!fieldOn_) {
        return BRISKOLT_POWERED_DOWN;
    }
    if (!field_.active) {
        uint8_t atqa[2];
        if (const int res = SendWupa(device, framing_, atqa); IsDeviceError(res)) {
            return DeviceFailure(res);
        }
    }
    field_.Deselected();
    nfc_target target{};
    const int res = nfc_initiator_select_passive_target(&device, {NMT_ISO14443A, NBR_106}, nullptr, 0, &target);
    if (res < 0) {
        return Refusal(res, BRISKOLT_NO_CARD);
    }
    if (res == 0) {
        return BRISKOLT_NO_CARD;
    }
    // libnfc's target structures are packed: copy the fields, bind no reference.
    const nfc_iso14443a_info& info = target.nti.nai;
    const size_t uidLength = info.szUidLen;
    SelectedCard card;
    card.uid.assign(info.abtUid, info.abtUid + std::min(uidLength, sizeof info.abtUid));
    card.sak = info.btSak;
    if (card.uid.size() < 4) {
        return BRISKOLT_CHIP_ERROR;
    }
    out = card.uid;
    out.push_back(card.sak);
    field_.card = std::move(card);
    field_.active = true;
    return BRISKOLT_OK;
}

ReaderStatus NfcReader::CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) {
    if (uid == nullptr || sak == nullptr || uidLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    auto result = link_.Run([this](nfc_device& device, std::vector<uint8_t>& out) { return Select(device, out); });
    if (result.status == BRISKOLT_OK) {
        const size_t length = std::min<size_t>(result.bytes.size() - 1, BRISKOLT_CARD_UID_SIZE);
        std::copy_n(result.bytes.begin(), length, uid);
        *sak = result.bytes.back();
        *uidLength = static_cast<uint8_t>(length);
    }
    return result.status;
}

ReaderStatus NfcReader::MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) {
    uint8_t sak = 0;
    uint8_t buffer[BRISKOLT_CARD_UID_SIZE];
    if (uid == nullptr || uidLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const ReaderStatus status = CardSelect(buffer, &sak, uidLength);
    if (status == BRISKOLT_OK) {
        std::copy_n(buffer, *uidLength, uid);
    }
    return status;
}

ReaderStatus NfcReader::MifareHalt() {
    return link_
        .Run([this](nfc_device& device, std::vector<uint8_t>&) -> ReaderStatus {
            if (!fieldOn_) {
                return BRISKOLT_POWERED_DOWN;
            }
            if (!field_.active || field_.protocol) {
                return BRISKOLT_WRONG_STATE;
            }
            field_.Deselected();
            const int res = SendHlta(device, framing_);
            return res < 0 ? DeviceFailure(res) : BRISKOLT_OK;
        })
        .status;
}

ReaderStatus NfcReader::MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr || (keyType != BRISKOLT_KEY_TYPE_A && keyType != BRISKOLT_KEY_TYPE_B)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::array<uint8_t, BRISKOLT_KEY_SIZE> keyBytes;
    std::copy_n(key, keyBytes.size(), keyBytes.begin());
    return link_
        .Run([this, sector, keyType, keyBytes](nfc_device& device, std::vector<uint8_t>&) -> ReaderStatus {
            if (const ReaderStatus s = CheckClassicTarget(sector, &sim::ClassicLayout::ValidSector);
                s != BRISKOLT_OK) {
                return s;
            }
            const sim::ClassicLayout layout = field_.card->Layout();
            const bool keyA = keyType == BRISKOLT_KEY_TYPE_A;
            std::vector<uint8_t> command{keyA ? kAuthKeyA : kAuthKeyB, static_cast<uint8_t>(layout.FirstBlock(sector))};
            command.insert(command.end(), keyBytes.begin(), keyBytes.end());
            command.insert(command.end(), field_.card->AuthUid(), field_.card->AuthUid() + 4);
            field_.auth.reset();
            std::vector<uint8_t> answer;
            const int res = ExchangeThroughChip(device, framing_, command, answer);
            if (res < 0) {
                if (IsDeviceError(res)) {
                    return DeviceFailure(res);
                }
                field_.Deselected();  // the card stops answering until it is selected again
                return BRISKOLT_AUTH_FAILED;
            }
            field_.auth = Authentication{sector, keyA ? sim::KeyType::A : sim::KeyType::B, keyBytes};
            return BRISKOLT_OK;
        })
        .status;
}

ReaderStatus NfcReader::CheckClassicTarget(int32_t number, bool (sim::ClassicLayout::*inRange)(int32_t) const) const {
    if (!fieldOn_) {
        return BRISKOLT_POWERED_DOWN;
    }
    if (!field_.card) {
        return BRISKOLT_WRONG_STATE;
    }
    if (!field_.card->IsClassic()) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    if (!(field_.card->Layout().*inRange)(number)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (!field_.active || field_.protocol) {
        return BRISKOLT_WRONG_STATE;
    }
    return BRISKOLT_OK;
}

ReaderStatus NfcReader::CheckClassicBlock(int32_t block) const {
    if (const ReaderStatus s = CheckClassicTarget(block, &sim::ClassicLayout::ValidBlock); s != BRISKOLT_OK) {
        return s;
    }
    if (!field_.auth || field_.auth->sector != field_.card->Layout().SectorOf(block)) {
        return BRISKOLT_NOT_AUTHENTICATED;
    }
    return BRISKOLT_OK;
}

ReaderStatus NfcReader::ReadBlock16(nfc_device& device, int block, std::vector<uint8_t>& out) {
    const uint8_t command[] = {kMifareRead, static_cast<uint8_t>(block)};
    const int res = ExchangeThroughChip(device, framing_, command, out);
    if (res < 0) {
        return Refusal(res, BRISKOLT_ACCESS_DENIED);
    }
    return res == 16 ? BRISKOLT_OK : BRISKOLT_CHIP_ERROR;
}

ReaderStatus NfcReader::WriteBlock16(nfc_device& device, int block, const uint8_t* data) {
    std::vector<uint8_t> command{kMifareWrite, static_cast<uint8_t>(block)};
    command.insert(command.end(), data, data + 16);
    std::vector<uint8_t> answer;
    const int res = ExchangeThroughChip(device, framing_, command, answer);
    return res < 0 ? Refusal(res, BRISKOLT_ACCESS_DENIED) : BRISKOLT_OK;
}

ReaderStatus NfcReader::CardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) {
    if (data == nullptr || length == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    auto result = link_.Run([this, block](nfc_device& device, std::vector<uint8_t>& out) -> ReaderStatus {
        if (field_.card && fieldOn_ && field_.card->Family() == CardFamily::Ultralight) {
            if (block < 0 || block >= kUltralightPages) {
                return BRISKOLT_BAD_ARGUMENT;
            }
            if (!field_.active) {
                return BRISKOLT_WRONG_STATE;
            }
            return ReadBlock16(device, block, out);  // READ answers four pages
        }
        if (const ReaderStatus s = CheckClassicBlock(block); s != BRISKOLT_OK) {
            return s;
        }
        return ReadBlock16(device, block, out);
    });
    if (result.status == BRISKOLT_OK) {
        std::copy(result.bytes.begin(), result.bytes.end(), data);
        *length = static_cast<uint8_t>(result.bytes.size());
    }
    return result.status;
}

ReaderStatus NfcReader::MifareReadBlock(uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) {
    uint8_t length = 0;
    uint8_t buffer[BRISKOLT_CARD_READ_SIZE];
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const ReaderStatus status = CardRead(block, buffer, &length);
    if (status == BRISKOLT_OK) {
        std::copy_n(buffer, 16, data);
    }
    return status;
}

ReaderStatus NfcReader::CardWrite(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::array<uint8_t, 16> bytes{};
    std::copy_n(data, count == 4 ? 4 : 16, bytes.begin());  // an Ultralight page: only the four it takes
    return link_
        .Run([this, block, bytes, count](nfc_device& device, std::vector<uint8_t>&) -> ReaderStatus {
            if (!fieldOn_) {
                return BRISKOLT_POWERED_DOWN;
            }
            if (field_.card && fieldOn_ && field_.card->Family() == CardFamily::Ultralight) {
                if (block < 0 || block >= kUltralightPages) {
                    return BRISKOLT_BAD_ARGUMENT;
                }
                if (count != 4 && count != 16) {
                    return BRISKOLT_BAD_COUNT;
                }
                if (!field_.active) {
                    return BRISKOLT_WRONG_STATE;
                }
                if (block < 2) {
                    return BRISKOLT_READ_ONLY;
                }
                const uint8_t command[] = {kUltralightWrite, static_cast<uint8_t>(block), bytes[0], bytes[1],
                                           bytes[2], bytes[3]};
                std::vector<uint8_t> answer;
                const int res = ExchangeThroughChip(device, framing_, command, answer);
                return res < 0 ? Refusal(res, BRISKOLT_READ_ONLY) : BRISKOLT_OK;  // a locked page
            }
            if (field_.card && field_.card->IsClassic() && field_.card->Layout().ValidBlock(block) && count != 16) {
                return BRISKOLT_BAD_COUNT;
            }
            if (const ReaderStatus s = CheckClassicBlock(block); s != BRISKOLT_OK) {
                return s;
            }
            if (block == 0) {
                return BRISKOLT_READ_ONLY;
            }
            if (field_.card->Layout().IsTrailer(block)) {
                if (const ReaderStatus s = sim::CheckTrailerWrite(bytes); s != BRISKOLT_OK) {
                    return s;
                }
            }
            return WriteBlock16(device, block, bytes.data());
        })
        .status;
}

ReaderStatus NfcReader::MifareReadValue(int32_t block, uint8_t value[BRISKOLT_VALUE_SIZE]) {
    if (value == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    auto result = link_.Run([this, block](nfc_device& device, std::vector<uint8_t>& out) -> ReaderStatus {
        if (!fieldOn_) {
            return BRISKOLT_POWERED_DOWN;
        }
        if (field_.card && field_.card->IsClassic() && field_.card->Layout().ValidBlock(block) &&
            field_.card->Layout().IsTrailer(block)) {
            return BRISKOLT_BAD_ARGUMENT;  // a trailer is never a value block
        }
        if (const ReaderStatus s = CheckClassicBlock(block); s != BRISKOLT_OK) {
            return s;
        }
        std::vector<uint8_t> raw;
        if (const ReaderStatus s = ReadBlock16(device, block, raw); s != BRISKOLT_OK) {
            return s;
        }
        const auto decoded = sim::DecodeValueBlock(std::span<const uint8_t, 16>(raw.data(), 16));
        if (!decoded) {
            return BRISKOLT_NOT_VALUE_BLOCK;
        }
        out.assign(4, 0);
        sim::WriteInt32Le(decoded->value, out.data());
        return BRISKOLT_OK;
    });
    if (result.status == BRISKOLT_OK) {
        std::copy(result.bytes.begin(), result.bytes.end(), value);
    }
    return result.status;
}

ReaderStatus NfcReader::MifareWriteValue(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const int32_t value = sim::ReadInt32Le(data);
    return link_
        .Run([this, block, value](nfc_device& device, std::vector<uint8_t>&) -> ReaderStatus {
            if (!fieldOn_) {
                return BRISKOLT_POWERED_DOWN;
            }
            if (field_.card && field_.card->IsClassic() && field_.card->Layout().ValidBlock(block) &&
                field_.card->Layout().IsTrailer(block)) {
                return BRISKOLT_BAD_ARGUMENT;
            }
            if (const ReaderStatus s = CheckClassicBlock(block); s != BRISKOLT_OK) {
                return s;
            }
            if (block == 0) {
                return BRISKOLT_READ_ONLY;
            }
            const auto formatted = sim::EncodeValueBlock(value, static_cast<uint8_t>(block));
            return WriteBlock16(device, block, formatted.data());
        })
        .status;
}

// The card's own INCREMENT or DECREMENT into its transfer buffer, then
// TRANSFER back to the same block. The block is read first: the format and
// the result's range are checked before the card changes anything.
ReaderStatus NfcReader::ValueStep(nfc_device& device, int32_t block, int32_t amount, bool increment) {
    if (!fieldOn_) {
        return BRISKOLT_POWERED_DOWN;
    }
    if (field_.card && field_.card->IsClassic() && field_.card->Layout().ValidBlock(block) &&
        field_.card->Layout().IsTrailer(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = CheckClassicBlock(block); s != BRISKOLT_OK) {
        return s;
    }
    if (block == 0) {
        return BRISKOLT_READ_ONLY;
    }
    std::vector<uint8_t> raw;
    if (const ReaderStatus s = ReadBlock16(device, block, raw); s != BRISKOLT_OK) {
        return s;
    }
    const auto decoded = sim::DecodeValueBlock(std::span<const uint8_t, 16>(raw.data(), 16));
    if (!decoded) {
        return BRISKOLT_NOT_VALUE_BLOCK;
    }
    int32_t after = 0;
    const auto change = increment ? sim::ValueChange::Increment : sim::ValueChange::Decrement;
    if (const ReaderStatus s = sim::ApplyValueChange(decoded->value, amount, change, after); s != BRISKOLT_OK) {
        return s;
    }
    std::vector<uint8_t> step{increment ? kMifareIncrement : kMifareDecrement, static_cast<uint8_t>(block), 0, 0, 0, 0};
    sim::WriteInt32Le(amount, step.data() + 2);
    std::vector<uint8_t> answer;
    if (const int res = ExchangeThroughChip(device, framing_, step, answer); res < 0) {
        return Refusal(res, BRISKOLT_ACCESS_DENIED);
    }
    const uint8_t transfer[] = {kMifareTransfer, static_cast<uint8_t>(block)};
    if (const int res = ExchangeThroughChip(device, framing_, transfer, answer); res < 0) {
        return Refusal(res, BRISKOLT_ACCESS_DENIED);
    }
    return BRISKOLT_OK;
}

ReaderStatus NfcReader::MifareIncrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return ValueCommand(block, data, true);
}

ReaderStatus NfcReader::MifareDecrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return ValueCommand(block, data, false);
}

ReaderStatus NfcReader::ValueCommand(int32_t block, const uint8_t* data, bool increment) {
    int32_t amount = 0;
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = sim::CheckValueAmount(data, amount); s != BRISKOLT_OK) {
        return s;
    }
    return link_
        .Run([this, block, amount, increment](nfc_device& device, std::vector<uint8_t>&) {
            return ValueStep(device, block, amount, increment);
        })
        .status;
}

// MIFARE has no command for key A alone: the trailer is read back with the
// logged-in key and written whole, with the new key A and everything else
// as it was (refused when the access bits or key B are not known).
ReaderStatus NfcReader::MifareChangeKey(int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::array<uint8_t, BRISKOLT_KEY_SIZE> newKey;
    std::copy_n(key, newKey.size(), newKey.begin());
    return link_
        .Run([this, sector, newKey](nfc_device& device, std::vector<uint8_t>&) -> ReaderStatus {
            if (!fieldOn_) {
                return BRISKOLT_POWERED_DOWN;
            }
            if (field_.card && field_.card->IsClassic() && !field_.card->Layout().ValidSector(sector)) {
                return BRISKOLT_BAD_ARGUMENT;
            }
            if (field_.card && !field_.card->IsClassic() && fieldOn_) {
                return BRISKOLT_NOT_SUPPORTED;
            }
            const int trailer = field_.card ? field_.card->Layout().TrailerBlock(sector) : 0;
            if (const ReaderStatus s = CheckClassicBlock(trailer); s != BRISKOLT_OK) {
                return s;
            }
            std::vector<uint8_t> readBack;
            if (const ReaderStatus s = ReadBlock16(device, trailer, readBack); s != BRISKOLT_OK) {
                return s;
            }
            sim::TrailerBytes written{};
            const sim::ClassicLogin login{field_.auth->sector, field_.auth->key, field_.auth->keyBytes};
            if (const ReaderStatus s =
                    sim::ComposeKeyAChange(std::span<const uint8_t, 16>(readBack.data(), 16), login, newKey, written);
                s != BRISKOLT_OK) {
                return s;
            }
            return WriteBlock16(device, trailer, written.data());
        })
        .status;
}

// RATS through the chip, once per selection; the ATS is kept and given
// again while the protocol is active.
ReaderStatus NfcReader::ActivateIso14443_4(nfc_device& device) {
    if (!fieldOn_) {
        return BRISKOLT_POWERED_DOWN;
    }
    if (!field_.card || !field_.card->SpeaksIso14443_4() || !field_.active) {
        return BRISKOLT_NOT_ISO14443_4;
    }
    if (field_.protocol) {
        return BRISKOLT_OK;
    }
    std::vector<uint8_t> ats;
    if (const int res = SendRats(device, framing_, ats); res < 0) {
        return Refusal(res, BRISKOLT_NOT_ISO14443_4);
    }
    field_.protocol = true;
    field_.auth.reset();
    field_.ats = std::move(ats);
    return BRISKOLT_OK;
}

ReaderStatus NfcReader::ProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) {
    if (ats == nullptr || atsLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    auto result = link_.Run([this](nfc_device& device, std::vector<uint8_t>& out) -> ReaderStatus {
        if (const ReaderStatus s = ActivateIso14443_4(device); s != BRISKOLT_OK) {
            return s;
        }
        out = field_.ats;
        return BRISKOLT_OK;
    });
    if (result.status == BRISKOLT_OK) {
        const size_t length = std::min<size_t>(result.bytes.size(), BRISKOLT_MAX_RESPONSE_LENGTH);
        std::copy_n(result.bytes.begin(), length, ats);
        *atsLength = static_cast<uint8_t>(length);
    }
    return result.status;
}

// One APDU over ISO/IEC 14443-4, activating the card first when needed; the
// chip does the block protocol (chaining, waiting time extensions).
TaskResult NfcReader::Exchange(std::span<const uint8_t> apdu) {
    return link_.Run([this, apdu](nfc_device& device, std::vector<uint8_t>& out) -> ReaderStatus {
        if (const ReaderStatus s = ActivateIso14443_4(device); s != BRISKOLT_OK) {
            return s;
        }
        const int res = ExchangeThroughChip(device, framing_, apdu, out);
        if (res == NFC_EOVFLOW) {
            return BRISKOLT_RESPONSE_TOO_LONG;
        }
        return res < 0 ? Refusal(res, BRISKOLT_NO_CARD) : BRISKOLT_OK;
    });
}

ReaderStatus NfcReader::ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                                    uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t* responseLength) {
    if (const ReaderStatus s = sim::CheckExchangeArguments(command, commandLength, response, responseLength);
        s != BRISKOLT_OK) {
        return s;
    }
    const auto [status, answer] = Exchange(std::span<const uint8_t>(command, static_cast<size_t>(commandLength)));
    if (status != BRISKOLT_OK) {
        return status;
    }
    return sim::CopyCountedBytes(answer, response, responseLength);
}

ReaderStatus NfcReader::ProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) {
    if (response == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    response[0] = '\0';
    std::vector<uint8_t> apdu;
    if (const ReaderStatus s = sim::ParseApduHex(command, apdu); s != BRISKOLT_OK) {
        return s;
    }
    const auto [status, answer] = Exchange(apdu);
    if (status != BRISKOLT_OK) {
        return status;
    }
    return sim::FormatResponseHex(answer, response, BRISKOLT_HEX_RESPONSE_SIZE);
}

// S(DESELECT) through the chip (InDeselect): the card halts.
ReaderStatus NfcReader::ProDeselect() {
    return link_
        .Run([this](nfc_device& device, std::vector<uint8_t>&) -> ReaderStatus {
            if (!fieldOn_) {
                return BRISKOLT_POWERED_DOWN;
            }
            if (!field_.card || !field_.card->SpeaksIso14443_4() || !field_.active) {
                return BRISKOLT_NOT_ISO14443_4;
            }
            field_.Deselected();
            const int res = nfc_initiator_deselect_target(&device);
            return res < 0 ? DeviceFailure(res) : BRISKOLT_OK;
        })
        .status;
}

ReaderStatus NfcReader::SetField(bool on) {
    return link_
        .Run([this, on](nfc_device& device, std::vector<uint8_t>&) -> ReaderStatus {
            if (const int res = nfc_device_set_property_bool(&device, NP_ACTIVATE_FIELD, on); res < 0) {
                return DeviceFailure(res);
            }
            fieldOn_ = on;
            if (!on) {
                field_.Deselected();  // the card loses power
            }
            return BRISKOLT_OK;
        })
        .status;
}

ReaderStatus NfcReader::ReaderPowerUp() { return SetField(true); }

ReaderStatus NfcReader::ReaderPowerDown() { return SetField(false); }

}  // namespace nfc_reader
