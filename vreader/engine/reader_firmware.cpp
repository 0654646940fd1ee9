#include "vreader/engine/reader_firmware.h"

#include <algorithm>

#include "vreader/engine/contactless_atr.h"
#include "reader/reader_status.h"

namespace vreader {

namespace {

// Status words (PC/SC storage-card commands and the vendor set).
enum StatusWord : uint16_t {
    kSwOk = 0x9000,
    kSwShorterThanLe = 0x6282,
    kSwFailed = 0x6300,
    kSwMemoryFailure = 0x6581,
    kSwWrongLength = 0x6700,
    kSwIncompatible = 0x6981,
    kSwSecurityNotSatisfied = 0x6982,
    kSwKeyNotUsable = 0x6984,
    kSwNotAllowed = 0x6986,
    kSwInvalidKeySlot = 0x6988,
    kSwNotSupported = 0x6A81,
    kSwNoSuchBlock = 0x6A82,
    kSwUnknownInstruction = 0x6D00,
};

constexpr uint16_t WrongLe(size_t length) { return static_cast<uint16_t>(0x6C00 | (length & 0xFF)); }

enum Instruction : uint8_t {
    kVendorEscape = 0x00,
    kLoadKeys = 0x82,
    kGeneralAuthenticate = 0x86,
    kAuthenticate = 0x88,
    kReadBinary = 0xB0,
    kReadValue = 0xB1,
    kGetData = 0xCA,
    kUpdateBinary = 0xD6,
    kValue = 0xD7,
};

constexpr uint8_t kKeyTypeA = 0x60;
constexpr uint8_t kKeyTypeB = 0x61;

// How the reader reports what the card made of a storage-card command.
uint16_t CardStatusWord(ReaderStatus status) {
    switch (status) {
    case BRISKOLT_OK:
        return kSwOk;
    case BRISKOLT_WRONG_STATE:  // not selected: whatever authentication there was is gone
    case BRISKOLT_NOT_AUTHENTICATED:
        return kSwSecurityNotSatisfied;
    case BRISKOLT_ACCESS_DENIED:
        return kSwNotAllowed;
    case BRISKOLT_NOT_SUPPORTED:
    case BRISKOLT_NOT_ISO14443_4:
        return kSwIncompatible;
    case BRISKOLT_BAD_ARGUMENT:
        return kSwNoSuchBlock;
    case BRISKOLT_BAD_COUNT:
        return kSwWrongLength;
    case BRISKOLT_READ_ONLY:
    case BRISKOLT_INVALID_ACCESS_BITS:
        return kSwMemoryFailure;
    default:  // no answer, wrong key, value errors
        return kSwFailed;
    }
}

int32_t ReadInt32Be(std::span<const uint8_t> bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                                static_cast<uint32_t>(bytes[2]) << 8 | bytes[3]);
}

}  // namespace

ReaderFirmware::ReaderFirmware(std::unique_ptr<sim::Card> card, bool vendorCommands)
    : card_(std::move(card)), engine_(card_.get()), vendorCommands_(vendorCommands) {
    PowerOn();
}

std::vector<uint8_t> ReaderFirmware::Atr() const { return card_ ? AtrFor(*card_) : std::vector<uint8_t>{}; }

void ReaderFirmware::PowerOff() { engine_.SetField(false); }

void ReaderFirmware::PowerOn() {
    engine_.SetField(false);
    engine_.SetField(true);
    if (card_) {
        card_->WakeUpAndSelect();
    }
}

void ReaderFirmware::Reset() { PowerOn(); }

void ReaderFirmware::SelectIfNeeded() {
    if (card_->State() != sim::CardState::Active) {
        card_->WakeUpAndSelect();
    }
}

Bytes ReaderFirmware::Transmit(std::span<const uint8_t> apdu) {
    if (apdu.empty()) {
        return Response(kSwWrongLength);
    }
    return apdu[0] == 0xFF ? ReaderCommand(apdu) : CardApdu(apdu);
}

Bytes ReaderFirmware::ReaderCommand(std::span<const uint8_t> bytes) {
    const uint8_t ins = bytes.size() > 1 ? bytes[1] : 0;
    const bool vendor = ins == kVendorEscape || ins == kValue || ins == kReadValue;
    if (vendor && !vendorCommands_) {
        return Response(kSwUnknownInstruction);
    }
    if (ins == kAuthenticate) {
        // FF 88 00 BB KT KN: the older form, whose last two bytes are no Lc and data.
        if (bytes.size() != 6) {
            return Response(kSwWrongLength);
        }
        return Authenticate(bytes[2] << 8 | bytes[3], bytes[4], bytes[5]);
    }
    const auto apdu = ParseCommandApdu(bytes);
    if (!apdu) {
        return Response(kSwWrongLength);
    }
    switch (apdu->ins) {
    case kGetData:
        return GetData(*apdu);
    case kLoadKeys:
        return LoadKeys(*apdu);
    case kGeneralAuthenticate: {
        // 01 (version) 00 BB (block MSB, LSB) KT KN
        if (apdu->data.size() != 5) {
            return Response(kSwWrongLength);
        }
        if (apdu->data[0] != 0x01) {
            return Response(kSwNotSupported);
        }
        return Authenticate(apdu->data[1] << 8 | apdu->data[2], apdu->data[3], apdu->data[4]);
    }
    case kReadBinary:
        return ReadBinary(*apdu);
    case kUpdateBinary:
        return UpdateBinary(*apdu);
    case kValue:
        return ValueCommand(*apdu);
    case kReadValue:
        return ReadValue(*apdu);
    case kVendorEscape:
        return VendorEscape(*apdu);
    default:
        return Response(kSwUnknownInstruction);
    }
}

// UID (P1 00) or historical bytes (P1 01). Le 00 takes everything; a shorter
// Le is told the right length; a longer one gets what there is.
Bytes ReaderFirmware::GetData(const CommandApdu& apdu) {
    if (!CardReachable()) {
        return Response(kSwFailed);
    }
    std::vector<uint8_t> data;
    if (apdu.p1 == 0x00 && apdu.p2 == 0x00) {
        data = card_->Identity().uid;
    } else if (apdu.p1 == 0x01 && apdu.p2 == 0x00 && card_->SpeaksIso14443_4()) {
        const auto historical = AtsHistoricalBytes(card_->Ats());
        data.assign(historical.begin(), historical.end());
    } else {
        return Response(kSwNotSupported);
    }
    const size_t le = apdu.le.value_or(256);
    if (le == 256 || le == data.size()) {
        return Response(data, kSwOk);
    }
    if (le < data.size()) {
        return Response(WrongLe(data.size()));
    }
    return Response(data, kSwShorterThanLe);
}

// FF 82 P1 KN 06 key: volatile slots only; P1 bit 7 would be a card key.
Bytes ReaderFirmware::LoadKeys(const CommandApdu& apdu) {
    if (apdu.data.size() != 6) {
        return Response(kSwWrongLength);
    }
    if (apdu.p1 & 0x80) {
        return Response(kSwSecurityNotSatisfied);
    }
    if (apdu.p1 != 0x00) {
        return Response(kSwNotAllowed);  // no non-volatile key memory
    }
    if (apdu.p2 >= kKeySlots) {
        return Response(kSwInvalidKeySlot);
    }
    auto& slot = keys_[apdu.p2];
    slot.emplace();
    std::copy(apdu.data.begin(), apdu.data.end(), slot->begin());
    return Response(kSwOk);
}

// A new authentication starts from a fresh selection, as the reader
// re-activates a card that a failed authentication or an APDU session left
// unselected.
Bytes ReaderFirmware::Authenticate(int32_t block, uint8_t keyType, uint8_t slot) {
    if (keyType != kKeyTypeA && keyType != kKeyTypeB) {
        return Response(kSwNotAllowed);
    }
    if (slot >= kKeySlots) {
        return Response(kSwInvalidKeySlot);
    }
    if (!keys_[slot]) {
        return Response(kSwKeyNotUsable);
    }
    if (!CardReachable()) {
        return Response(kSwFailed);
    }
    const sim::ClassicMemory* classic = card_->Classic();
    if (classic == nullptr) {
        return Response(kSwIncompatible);
    }
    if (!classic->Layout().ValidBlock(block)) {
        return Response(kSwMemoryFailure);
    }
    SelectIfNeeded();
    const ReaderStatus status =
        link_.Authenticate(block, keyType == kKeyTypeA ? card::KeyType::A : card::KeyType::B, *keys_[slot]);
    return Response(status == BRISKOLT_OK ? kSwOk : kSwFailed);
}

Bytes ReaderFirmware::ReadBinary(const CommandApdu& apdu) {
    if (!apdu.le || !apdu.data.empty()) {
        return Response(kSwWrongLength);
    }
    if (!CardReachable()) {
        return Response(kSwFailed);
    }
    if (card_->Classic() == nullptr) {
        SelectIfNeeded();
    }
    std::array<uint8_t, 16> block{};
    const ReaderStatus status = link_.Read(apdu.p1 << 8 | apdu.p2, block);
    if (status != BRISKOLT_OK) {
        return Response(CardStatusWord(status));
    }
    const size_t le = *apdu.le == 256 ? block.size() : *apdu.le;
    if (le > block.size()) {
        return Response(block, kSwShorterThanLe);
    }
    return Response(std::span(block).first(le), kSwOk);
}

// Classic: 16 bytes to a block. Ultralight: 4 bytes to a page (16 bytes:
// the compatibility write, whose first 4 bytes go to the page).
Bytes ReaderFirmware::UpdateBinary(const CommandApdu& apdu) {
    if (apdu.data.size() != 4 && apdu.data.size() != 16) {
        return Response(kSwWrongLength);
    }
    if (!CardReachable()) {
        return Response(kSwFailed);
    }
    if (card_->Classic() == nullptr) {
        SelectIfNeeded();
    }
    return Response(CardStatusWord(link_.Write(apdu.p1 << 8 | apdu.p2, apdu.data)));
}

// FF D7 00 BB 05 OP V3..V0 (store 00, increment 01, decrement 02), or
// FF D7 00 SRC 02 03 DST (restore). Every failure is 63 00.
Bytes ReaderFirmware::ValueCommand(const CommandApdu& apdu) {
    if (!CardReachable() || card_->Classic() == nullptr || apdu.data.empty()) {
        return Response(kSwFailed);
    }
    const int32_t block = apdu.p1 << 8 | apdu.p2;
    const uint8_t op = apdu.data[0];
    ReaderStatus status = BRISKOLT_BAD_ARGUMENT;
    if (apdu.data.size() == 5 && op <= 0x02) {
        const int32_t value = ReadInt32Be(apdu.data.subspan(1));
        status = op == 0x00   ? link_.WriteValue(block, value)
                 : op == 0x01 ? link_.ChangeValue(block, card::ValueChange::Increment, value)
                              : link_.ChangeValue(block, card::ValueChange::Decrement, value);
    } else if (apdu.data.size() == 2 && op == 0x03) {
        status = link_.RestoreTransfer(block, apdu.data[1]);
    }
    return Response(status == BRISKOLT_OK ? kSwOk : kSwFailed);
}

// FF B1 00 BB 04: the value, most significant byte first.
Bytes ReaderFirmware::ReadValue(const CommandApdu& apdu) {
    int32_t value = 0;
    const bool valid = CardReachable() && apdu.data.empty() && (apdu.le == 4 || apdu.le == 256);
    if (!valid || link_.ReadValue(apdu.p1 << 8 | apdu.p2, value) != BRISKOLT_OK) {
        return Response(kSwFailed);
    }
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v)};
    return Response(bytes, kSwOk);
}

// FF 00 P1 ..: LED and buzzer (40), firmware text (48), direct transmit to
// the PN53x (00).
Bytes ReaderFirmware::VendorEscape(const CommandApdu& apdu) {
    switch (apdu.p1) {
    case 0x40: {
        // P2: bits 0/1 final red/green, bits 2/3 which of them to change;
        // the blinking (T1 T2 N) and the buzzer (LB) take no time here.
        if (apdu.data.size() != 4) {
            return Response(kSwFailed);
        }
        const uint8_t mask = (apdu.p2 >> 2) & 0x03;
        led_ = static_cast<uint8_t>((led_ & ~mask) | (apdu.p2 & mask));
        return Response(static_cast<uint16_t>(0x9000 | led_));
    }
    case 0x48:
        return Bytes(kFirmwareText.begin(), kFirmwareText.end());
    case 0x00:
        if (apdu.p2 != 0x00 || apdu.data.empty() || apdu.data[0] != 0xD4) {
            return Response(kSwFailed);
        }
        return Response(engine_.Handle(apdu.data), kSwOk);
    default:
        return Response(kSwNotSupported);
    }
}

// Anything not of class FF: to the card's ISO/IEC 14443-4 application, whose
// answer carries its own status word.
Bytes ReaderFirmware::CardApdu(std::span<const uint8_t> apdu) {
    if (!CardReachable()) {
        return Response(kSwFailed);
    }
    if (!card_->SpeaksIso14443_4()) {
        return Response(kSwNotSupported);
    }
    if (card_->State() != sim::CardState::Active && card_->State() != sim::CardState::Protocol) {
        card_->WakeUpAndSelect();
    }
    Bytes response;
    return card_->Exchange(apdu, response) == BRISKOLT_OK ? response : Response(kSwFailed);
}

}  // namespace vreader
