// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/reader_firmware.h"

#include <algorithm>

#include "reader/pcsc_storage/status_words.h"
#include "reader/pcsc_storage/storage_apdu.h"
#include "vreader/engine/contactless_atr.h"

namespace vreader {

namespace {

using pcsc_storage::kSwFailed;  // ACS's "failed": its LED command and direct transmit, malformed
using pcsc_storage::kSwOk;
using pcsc_storage::kSwShorterThanLe;
// The PN532's error frame and its silence, as an ACR122U reports them.
constexpr uint16_t kSwChipError = pcsc_storage::kSwPn53xBadCommand;
constexpr uint16_t kSwChipSilent = pcsc_storage::kSwPn53xSilent;

constexpr uint16_t WrongLe(size_t length) { return pcsc_storage::WrongLe(static_cast<uint8_t>(length)); }
constexpr uint16_t ResponseWaiting(size_t length) { return pcsc_storage::MoreData(static_cast<uint8_t>(length)); }

// The instructions, the shared codec's bytes (reader/pcsc_storage), and the
// two this reader's profiles add.
enum Instruction : uint8_t {
    kVendorEscape = pcsc_storage::kInsVendor,
    kLoadKeys = pcsc_storage::kInsLoadKeys,
    kGeneralAuthenticate = pcsc_storage::kInsGeneralAuthenticate,
    kAuthenticate = pcsc_storage::kInsAuthenticate,
    kReadBinary = pcsc_storage::kInsReadBinary,
    kReadValue = 0xB1,  // the vendor reader's value read, FF B1 00 BB 04
    kGetResponse = pcsc_storage::kInsGetResponse,
    kGetData = pcsc_storage::kInsGetData,
    kIncrement = pcsc_storage::kInsValueIncrement,
    kUpdateBinary = pcsc_storage::kInsUpdateBinary,
    kValue = pcsc_storage::kInsValue,
    kDecrement = pcsc_storage::kInsValueDecrement,
    kEnvelope = pcsc_storage::kInsEnvelope,
    kOldValue = pcsc_storage::kInsValueOld,
    kPassThrough = 0xFE,  // the uTrust family's T=CL pass-through
};

// FF CA P1 items.
enum DataItem : uint8_t {
    kUid = pcsc_storage::kGetDataUid,
    kHistorical = pcsc_storage::kGetDataHistorical,
    kSak = pcsc_storage::kGetDataSak,
    kAtqa = pcsc_storage::kGetDataAtqa,
    kWholeAts = pcsc_storage::kGetDataAts,
};

using pcsc_storage::kKeyTypeA;
using pcsc_storage::kKeyTypeB;

}  // namespace

ReaderFirmware::ReaderFirmware(std::unique_ptr<sim::Card> card, ReaderProfile profile)
    : card_(std::move(card)), engine_(card_.get()), profile_(std::move(profile)) {
    PowerOn();
}

ReaderFirmware::ReaderFirmware(std::unique_ptr<sim::Card> card, bool vendorCommands)
    : ReaderFirmware(std::move(card), vendorCommands ? DefaultProfile() : BasicProfile()) {}

std::vector<uint8_t> ReaderFirmware::Atr() const {
    return card_ ? AtrFor(*card_, profile_.unknownCardNamesSak, profile_.ultralightCName) : std::vector<uint8_t>{};
}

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

uint16_t ReaderFirmware::CardStatusWord(ReaderStatus status) const {
    const StatusWords& sw = profile_.sw;
    switch (status) {
    case BRISKOLT_OK:
        return kSwOk;
    case BRISKOLT_WRONG_STATE:  // not selected: whatever authentication there was is gone
    case BRISKOLT_NOT_AUTHENTICATED:
        return sw.notAuthenticated;
    case BRISKOLT_ACCESS_DENIED:
        return sw.accessDenied;
    case BRISKOLT_NOT_SUPPORTED:
    case BRISKOLT_NOT_ISO14443_4:
        return sw.notThisCard;
    case BRISKOLT_BAD_ARGUMENT:
        return sw.noSuchBlock;
    case BRISKOLT_BAD_COUNT:
        return sw.wrongLength;
    case BRISKOLT_READ_ONLY:
    case BRISKOLT_INVALID_ACCESS_BITS:
        return sw.protectedBlock;
    default:  // no answer, value errors
        return sw.noCard;
    }
}

Bytes ReaderFirmware::Transmit(std::span<const uint8_t> apdu) {
    if (apdu.empty()) {
        return Response(profile_.sw.wrongLength);
    }
    return apdu[0] == 0xFF ? ReaderCommand(apdu) : CardApdu(apdu);
}

Bytes ReaderFirmware::ReaderCommand(std::span<const uint8_t> bytes) {
    const StatusWords& sw = profile_.sw;
    const uint8_t ins = bytes.size() > 1 ? bytes[1] : 0;
    if (ins == kAuthenticate) {
        if (sw.authenticateForm != 0) {
            return Response(sw.authenticateForm);
        }
        if (!profile_.authenticateObsolete) {
            return Response(sw.unknownInstruction);
        }
        // FF 88 00 BB KT KN: the older form, whose last two bytes are no Lc and data.
        if (bytes.size() != 6) {
            return Response(sw.wrongLength);
        }
        return Authenticate(bytes[2] << 8 | bytes[3], bytes[4], bytes[5]);
    }
    const auto apdu = ParseCommandApdu(bytes);
    if (!apdu) {
        return Response(sw.wrongLength);
    }
    switch (apdu->ins) {
    case kGetData:
        return GetData(*apdu);
    case kLoadKeys:
        return LoadKeys(*apdu);
    case kGeneralAuthenticate: {
        // 01 (version) 00 BB (block MSB, LSB) KT KN
        if (apdu->data.size() != 5) {
            return Response(sw.wrongLength);
        }
        if (apdu->data[0] != 0x01) {
            return Response(sw.authenticateOther != 0 ? sw.authenticateOther : sw.notSupported);
        }
        return Authenticate(apdu->data[1] << 8 | apdu->data[2], apdu->data[3], apdu->data[4]);
    }
    case kReadBinary:
        return ReadBinary(*apdu);
    case kUpdateBinary:
        return UpdateBinary(*apdu);
    case kValue:
    case kOldValue:
    case kIncrement:
    case kDecrement:
    case kEnvelope:
        return ValueCommand(bytes, *apdu);
    case kReadValue:
        return profile_.restoreAndReadValue ? ReadValue(*apdu) : Response(sw.unknownInstruction);
    case kVendorEscape:
        return VendorEscape(*apdu);
    case kGetResponse:
        return profile_.direct == DirectTransmit::GetResponse ? GetResponse(*apdu) : Response(sw.unknownInstruction);
    case kPassThrough:
        if (!profile_.passThrough) {
            return Response(sw.unknownInstruction);
        }
        return apdu->p1 == 0 && apdu->p2 == 0 && !apdu->data.empty() ? CardApdu(apdu->data)
                                                                     : Response(sw.wrongLength);
    default:
        return Response(sw.unknownInstruction);
    }
}

// UID (P1 00), the ATS's historical bytes or the whole ATS (P1 01, as the
// profile says), and on some readers the SAK, ATQA and whole ATS. Le 00
// takes everything; a shorter Le is told the right length; a longer one gets
// what there is.
Bytes ReaderFirmware::GetData(const CommandApdu& apdu) {
    const StatusWords& sw = profile_.sw;
    if (!CardReachable()) {
        return Response(sw.noCard);
    }
    const auto& identity = card_->Identity();
    const std::span<const uint8_t> ats = card_->Ats();
    std::vector<uint8_t> data;
    const bool iso = card_->SpeaksIso14443_4();
    const uint8_t item = apdu.p1;
    if (item == kUid && apdu.p2 == 0x00) {
        data = identity.uid;
    } else if (item == kHistorical && apdu.p2 == 0x00 && iso &&
               profile_.historicalData == HistoricalData::HistoricalBytes) {
        const auto historical = AtsHistoricalBytes(ats);
        data.assign(historical.begin(), historical.end());
    } else if (item == kHistorical && apdu.p2 == 0x00 && iso && profile_.historicalData == HistoricalData::WholeAts) {
        data.assign(ats.begin(), ats.end());
    } else if (profile_.cardDataItems && item == kSak && apdu.p2 == 0x00) {
        data = {identity.sak};
    } else if (profile_.cardDataItems && item == kAtqa && apdu.p2 == 0x00) {
        data = {static_cast<uint8_t>(identity.atqa >> 8), static_cast<uint8_t>(identity.atqa & 0xFF)};
    } else if (profile_.cardDataItems && item == kWholeAts && apdu.p2 == 0x00 && iso) {
        data.assign(ats.begin(), ats.end());
    } else {
        return Response(sw.notSupported);
    }
    const size_t le = apdu.le.value_or(256);
    if (le == 256 || le == data.size()) {
        return Response(data, kSwOk);
    }
    if (!profile_.getDataLeCorrected) {
        return Response(sw.wrongLength);
    }
    if (le < data.size()) {
        return Response(WrongLe(data.size()));
    }
    return Response(data, kSwShorterThanLe);
}

std::optional<size_t> ReaderFirmware::KeyIndex(uint8_t keyType, uint8_t keyNumber) const {
    if (profile_.keys == KeyAddressing::KeyType) {
        if (keyType == kKeyTypeA) {
            return 0;
        }
        return keyType == kKeyTypeB ? std::optional<size_t>(1) : std::nullopt;
    }
    const size_t slots = std::min<size_t>(profile_.keySlots, kKeySlots);
    return keyNumber < slots ? std::optional<size_t>(keyNumber) : std::nullopt;
}

// FF 82 P1 P2 06 key. P1 names the key structure (bit 7 would be a card
// key); P2 a slot, or the key type on readers that keep one key per type.
Bytes ReaderFirmware::LoadKeys(const CommandApdu& apdu) {
    const StatusWords& sw = profile_.sw;
    if (apdu.data.size() != 6) {
        return Response(sw.keyLength);
    }
    if (apdu.p1 & 0x80) {
        return Response(sw.cardKey);
    }
    const bool structureTaken = (apdu.p1 == pcsc_storage::kKeyVolatile && profile_.volatileKeys) ||
                                (apdu.p1 == pcsc_storage::kKeyNonVolatile && profile_.nonVolatileKeys);
    if (!structureTaken) {
        return Response(sw.keyStructure);
    }
    const auto index = profile_.keys == KeyAddressing::KeyType ? KeyIndex(apdu.p2, 0) : KeyIndex(0, apdu.p2);
    if (!index) {
        return Response(sw.invalidKeyNumber);
    }
    auto& slot = keys_[*index];
    slot.emplace();
    std::copy(apdu.data.begin(), apdu.data.end(), slot->begin());
    return Response(kSwOk);
}

// A new authentication starts from a fresh selection, as the reader
// re-activates a card that a failed authentication or an APDU session left
// unselected. Readers keeping a key per type take KN 01 for "the loaded key".
Bytes ReaderFirmware::Authenticate(int32_t block, uint8_t keyType, uint8_t keyNumber) {
    const StatusWords& sw = profile_.sw;
    const auto other = [&sw](uint16_t word) {
        return Response(sw.authenticateOther != 0 ? sw.authenticateOther : word);
    };
    if (keyType != kKeyTypeA && keyType != kKeyTypeB) {
        return Response(sw.invalidKeyType);
    }
    if (profile_.keys == KeyAddressing::KeyType && keyNumber != profile_.authenticateKeyNumber) {
        return Response(sw.keyNotLoaded);  // the key number names no usable key
    }
    const auto index = profile_.keys == KeyAddressing::KeyType ? KeyIndex(keyType, 0) : KeyIndex(keyType, keyNumber);
    if (!index) {
        return other(sw.invalidKeyNumber);
    }
    if (!keys_[*index]) {
        return Response(sw.keyNotLoaded);
    }
    if (!CardReachable()) {
        return other(sw.noCard);
    }
    const sim::ClassicMemory* classic = card_->Classic();
    if (classic == nullptr) {
        return other(sw.notThisCard);
    }
    if (!classic->Layout().ValidBlock(block)) {
        return other(sw.authenticateBlock);
    }
    SelectIfNeeded();
    const ReaderStatus status =
        link_.Authenticate(block, keyType == kKeyTypeA ? card::KeyType::A : card::KeyType::B, *keys_[*index]);
    return Response(status == BRISKOLT_OK ? kSwOk : sw.authFailed);
}

Bytes ReaderFirmware::ReadBinary(const CommandApdu& apdu) {
    if (!apdu.le || !apdu.data.empty()) {
        return Response(profile_.sw.wrongLength);
    }
    if (!CardReachable()) {
        return Response(profile_.sw.noCard);
    }
    const bool pages = card_->Classic() == nullptr;
    if (pages) {
        SelectIfNeeded();
    }
    const int32_t first = apdu.p1 << 8 | apdu.p2;
    const size_t le = *apdu.le == 256 ? 16 : *apdu.le;
    std::array<uint8_t, 16> block{};
    if (profile_.readSize == ReadSize::SeveralUnits && !pages && le % 16 == 0) {
        // Consecutive blocks, each read as it comes.
        Bytes data;
        for (int32_t b = first; data.size() < le; ++b) {
            const ReaderStatus status = link_.Read(b, block);
            if (status != BRISKOLT_OK) {
                return Response(CardStatusWord(status));
            }
            data.insert(data.end(), block.begin(), block.end());
        }
        return Response(data, kSwOk);
    }
    const bool unitsOk = profile_.readSize != ReadSize::SeveralUnits || (pages && le % 4 == 0 && le <= 16);
    if (!unitsOk) {
        return Response(profile_.sw.wrongLength);
    }
    const ReaderStatus status = link_.Read(first, block);
    if (status != BRISKOLT_OK) {
        return Response(CardStatusWord(status));
    }
    if (profile_.readSize == ReadSize::Native) {
        return Response(std::span(block).first(pages ? 4 : 16), kSwOk);
    }
    if (le > block.size()) {
        return profile_.readSize == ReadSize::UpToSixteen ? Response(profile_.sw.wrongLength)
                                                          : Response(block, kSwShorterThanLe);
    }
    return Response(std::span(block).first(le), kSwOk);
}

// Classic: 16 bytes to a block. Ultralight: 4 bytes to a page (16 bytes:
// the compatibility write, whose first 4 bytes go to the page). A reader
// writing several units takes a multiple of the unit, unit by unit.
Bytes ReaderFirmware::UpdateBinary(const CommandApdu& apdu) {
    const StatusWords& sw = profile_.sw;
    const bool several = profile_.readSize == ReadSize::SeveralUnits;
    const bool pages = card_ != nullptr && card_->Classic() == nullptr;
    const size_t unit = pages ? 4 : 16;
    const size_t count = apdu.data.size();
    const bool lengthOk = several ? count > 0 && count % unit == 0 && (!pages || count <= 16)
                                  : count == 4 || count == 16;
    if (!lengthOk) {
        return Response(sw.wrongLength);
    }
    if (!CardReachable()) {
        return Response(sw.noCard);
    }
    if (pages) {
        SelectIfNeeded();
    }
    const int32_t first = apdu.p1 << 8 | apdu.p2;
    if (!several) {
        std::array<uint8_t, 16> data{};
        std::copy(apdu.data.begin(), apdu.data.end(), data.begin());
        return Response(CardStatusWord(link_.Write(first, std::span<const uint8_t>(data.data(), count))));
    }
    for (size_t offset = 0; offset < count; offset += unit) {
        std::array<uint8_t, 16> data{};
        std::copy_n(apdu.data.begin() + static_cast<std::ptrdiff_t>(offset), unit, data.begin());
        const ReaderStatus status =
            link_.Write(first + static_cast<int32_t>(offset / unit), std::span<const uint8_t>(data.data(), unit));
        if (status != BRISKOLT_OK) {
            return Response(CardStatusWord(status));
        }
    }
    return Response(kSwOk);
}

// The value commands in the profile's form (the shared decoder reads every
// form): store, increment or decrement, the result back into the block. A
// form the reader lacks is an unknown instruction; the envelope form answers
// the card's word in its C0 03 00 SW1 SW2 object.
Bytes ReaderFirmware::ValueCommand(std::span<const uint8_t> bytes, const CommandApdu& apdu) {
    const StatusWords& sw = profile_.sw;
    const bool envelope = apdu.ins == kEnvelope;
    if (envelope ? !profile_.envelopeIncrementDecrement : !FormTaken(apdu.ins)) {
        return Response(sw.unknownInstruction);
    }
    const bool restore = apdu.ins == kValue && profile_.restoreAndReadValue && apdu.data.size() == 2 &&
                         apdu.data[0] == 0x03;
    const auto command = pcsc_storage::ParseCommand(bytes);
    const auto value = command ? pcsc_storage::DecodeValue(*command, profile_.f0Codes) : std::nullopt;
    if (!value && !restore) {
        // The vendor D7 form answers its one failure word to anything malformed.
        return Response(apdu.ins == kValue ? sw.valueFailed : sw.wrongLength);
    }
    if (!CardReachable()) {
        return Response(sw.noCard);
    }
    if (card_->Classic() == nullptr) {
        return Response(apdu.ins == kValue ? sw.valueFailed : sw.notThisCard);
    }
    ReaderStatus status = BRISKOLT_OK;
    if (restore) {
        // FF D7 00 SRC 02 03 DST: restore SRC into DST.
        status = link_.RestoreTransfer(apdu.p1 << 8 | apdu.p2, apdu.data[1]);
    } else {
        const pcsc_storage::ValueCommand v = value.value_or(pcsc_storage::ValueCommand{});
        const auto amount = static_cast<int32_t>(v.amount);
        switch (v.op) {
        case pcsc_storage::ValueOp::Store: status = link_.WriteValue(v.block, amount); break;
        case pcsc_storage::ValueOp::Increment: status = link_.ChangeValue(v.block, card::ValueChange::Increment, amount); break;
        case pcsc_storage::ValueOp::Decrement: status = link_.ChangeValue(v.block, card::ValueChange::Decrement, amount); break;
        }
    }
    uint16_t word = sw.valueFailed;
    if (status == BRISKOLT_OK) {
        word = kSwOk;
    } else if (apdu.ins != kValue && (status == BRISKOLT_NOT_AUTHENTICATED || status == BRISKOLT_WRONG_STATE ||
                                      status == BRISKOLT_ACCESS_DENIED)) {
        word = CardStatusWord(status);
    }
    if (envelope) {
        return Response(pcsc_storage::EnvelopeAnswer(word), kSwOk);
    }
    return Response(word);
}

bool ReaderFirmware::FormTaken(uint8_t ins) const {
    switch (profile_.value) {
    case pcsc_storage::ValueForm::D7MostSignificantFirst: return ins == kValue;
    case pcsc_storage::ValueForm::D4D8LeastSignificantFirst: return ins == kIncrement || ins == kDecrement;
    case pcsc_storage::ValueForm::F0LeastSignificantFirst: return ins == kOldValue;
    default: return false;
    }
}

// FF B1 00 BB 04: the value, most significant byte first.
Bytes ReaderFirmware::ReadValue(const CommandApdu& apdu) {
    int32_t value = 0;
    const bool valid = CardReachable() && apdu.data.empty() && (apdu.le == 4 || apdu.le == 256);
    if (!valid || link_.ReadValue(apdu.p1 << 8 | apdu.p2, value) != BRISKOLT_OK) {
        return Response(profile_.sw.valueFailed);
    }
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v)};
    return Response(bytes, kSwOk);
}

// FF 00 P1 ..: LED and buzzer (40), firmware text (48), direct transmit to
// the PN53x (00), as far as the profile has them.
Bytes ReaderFirmware::VendorEscape(const CommandApdu& apdu) {
    const StatusWords& sw = profile_.sw;
    const bool led = profile_.ledCommand;
    const bool firmware = !profile_.firmwareText.empty();
    const bool direct = profile_.direct != DirectTransmit::None;
    switch (apdu.p1) {
    case pcsc_storage::kVendorLedBuzzer: {
        if (!led) {
            return Response(sw.vendorRefusal);
        }
        // P2: bits 0/1 final red/green, bits 2/3 which of them to change;
        // the blinking (T1 T2 N) and the buzzer (LB) take no time here.
        if (apdu.data.size() != 4) {
            return Response(kSwFailed);
        }
        const uint8_t mask = (apdu.p2 >> 2) & 0x03;
        led_ = static_cast<uint8_t>((led_ & ~mask) | (apdu.p2 & mask));
        return Response(static_cast<uint16_t>(kSwOk | led_));
    }
    case pcsc_storage::kVendorFirmware:
        return firmware ? Bytes(profile_.firmwareText.begin(), profile_.firmwareText.end())
                        : Response(sw.vendorRefusal);
    case pcsc_storage::kVendorDirectTransmit:
        return direct ? ChipCommand(apdu) : Response(sw.vendorRefusal);
    default:
        // A reader with none of these functions refuses the whole instruction.
        return Response(led || firmware || direct ? sw.notSupported : sw.vendorRefusal);
    }
}

// FF 00 00 00 Lc D4 ...: the chip's answer D5 ..., with 90 00, or (T=0
// style) announced by 61 LEN and fetched with FF C0 00 00 LEN.
Bytes ReaderFirmware::ChipCommand(const CommandApdu& apdu) {
    if (apdu.p2 != 0x00 || apdu.data.empty() || apdu.data[0] != pn53x::kHostFrame) {
        return Response(kSwFailed);
    }
    Bytes answer = engine_.Handle(apdu.data);
    if (profile_.pn53xFirmware && apdu.data.size() == 2 && apdu.data[1] == pn53x::kGetFirmwareVersion &&
        answer.size() == 6) {
        std::copy(profile_.pn53xFirmware->begin(), profile_.pn53xFirmware->end(), answer.begin() + 2);
    }
    if (profile_.chipErrorsAsStatusWords && (answer.empty() || answer[0] == pn53x::kErrorFrame)) {
        return Response(answer.empty() ? kSwChipSilent : kSwChipError);
    }
    if (profile_.direct == DirectTransmit::GetResponse) {
        pendingResponse_ = std::move(answer);
        return Response(ResponseWaiting(pendingResponse_.size()));
    }
    return Response(answer, kSwOk);
}

// FF C0 00 00 LEN: the direct-transmit answer announced by 61 LEN.
Bytes ReaderFirmware::GetResponse(const CommandApdu& apdu) {
    if (pendingResponse_.empty() || apdu.p1 != 0 || apdu.p2 != 0 || !apdu.data.empty() ||
        apdu.le.value_or(0) != pendingResponse_.size()) {
        return Response(profile_.sw.wrongLength);
    }
    Bytes answer = Response(pendingResponse_, kSwOk);
    pendingResponse_.clear();
    return answer;
}

// Anything not of class FF (or passed through FF FE): to the card's
// ISO/IEC 14443-4 application, whose answer carries its own status word.
Bytes ReaderFirmware::CardApdu(std::span<const uint8_t> apdu) {
    // A card that left the field vanished under the exchange: no answer,
    // never a status word the card could have sent (the vpcd session then
    // ends, see CardVanished).
    if (CardVanished()) {
        return {};
    }
    if (!CardReachable()) {
        return Response(profile_.sw.noCard);
    }
    if (!card_->SpeaksIso14443_4()) {
        return Response(profile_.sw.notSupported);
    }
    if (card_->State() != sim::CardState::Active && card_->State() != sim::CardState::Protocol) {
        card_->WakeUpAndSelect();
    }
    Bytes response;
    if (card_->Exchange(apdu, response) == BRISKOLT_OK) {
        return response;
    }
    return CardVanished() ? Bytes{} : Response(profile_.sw.noCard);
}

}  // namespace vreader
