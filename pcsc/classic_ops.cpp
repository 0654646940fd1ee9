// SPDX-License-Identifier: Apache-2.0
// Memory: MIFARE Classic login, blocks and value steps; Ultralight pages.
// READ BINARY and UPDATE BINARY work on any reader; a value step needs one
// of the readers' own value commands (FF D7, FF D4/D8, FF C2 00 03), else
// INCREMENT/DECREMENT and TRANSFER sent to the card through the PN53x.
#include <algorithm>
#include <array>

#include "card/commands.h"
#include "card/type2_identification.h"
#include "pcsc/pcsc_capabilities.h"
#include "pcsc/pcsc_reader.h"
#include "reader/pcsc_storage/storage_apdu.h"
#include "reader/pn53x/answers.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {

using namespace pcsc_storage;

namespace {

constexpr size_t kPage = 4;
constexpr uint8_t kKeyNumberWithKeyType = 0x01;  // AUTHENTICATE's key number where P2 named the key type

ValueOp OpOf(card::ValueChange change) {
    return change == card::ValueChange::Increment ? ValueOp::Increment : ValueOp::Decrement;
}

}  // namespace

ReaderStatus PcscReader::CardRefusal(int32_t block) const {
    const auto& card = SelectedCard();
    if (!card || card->type.memory != Memory::Classic) {
        return reader::kRefused;  // an Ultralight page: locked (READ_ONLY) or refused (ACCESS_DENIED)
    }
    const auto& login = Login();
    const bool loggedIn = login && card->layout.ValidBlock(block) && login->sector == card->layout.SectorOf(block);
    return loggedIn ? reader::kRefused : BRISKOLT_NOT_AUTHENTICATED;
}

// One Ultralight page as a reader that answers the native size gives it.
ReaderStatus PcscReader::ReadPage(int32_t page, uint8_t* out) {
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(pcsc_storage::ReadBinary(static_cast<uint16_t>(page), kPage), a); s != BRISKOLT_OK) {
        return Track(s);
    }
    if (a.sw != kSwOk && a.sw != kSwShortData) {
        return IsUnexplainedCardFailure(a.sw) ? CardRefusal(page) : DecodeStatusWord(a.sw, CommandKind::Read);
    }
    if (a.data.size() < kPage) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    std::copy_n(a.data.begin(), kPage, out);
    return BRISKOLT_OK;
}

// READ BINARY of 16 bytes: a Classic block, or four Ultralight pages. A
// reader that answers an Ultralight read with its native 4 bytes whatever
// Le asks is asked for the next three pages one by one, rolling over at the
// end of what READ reaches (before the Ultralight C's key pages), as the
// card's own READ does.
ReaderStatus PcscReader::ReadBinary(int32_t block, std::array<uint8_t, 16>& out) {
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(pcsc_storage::ReadBinary(static_cast<uint16_t>(block), 0x10), a);
        s != BRISKOLT_OK) {
        return Track(s);
    }
    // 62 82: fewer bytes than asked, which is no block either.
    if (a.sw != kSwOk && a.sw != kSwShortData) {
        return IsUnexplainedCardFailure(a.sw) ? CardRefusal(block) : DecodeStatusWord(a.sw, CommandKind::Read);
    }
    const auto& card = SelectedCard();
    if (a.data.size() == kPage && card && card->type.memory == Memory::Ultralight) {
        std::copy(a.data.begin(), a.data.end(), out.begin());
        const int pages = std::max(card::Type2ReadablePages(card->type.ultralightPages), 1);
        for (int i = 1; i < 4; ++i) {
            if (const ReaderStatus s = ReadPage((block + i) % pages, out.data() + i * kPage); s != BRISKOLT_OK) {
                return s;
            }
        }
        return BRISKOLT_OK;
    }
    if (a.data.size() != out.size()) {
        return BRISKOLT_PCSC_TRANSPORT;  // 16 bytes asked: 16 bytes, one page, or nothing
    }
    std::copy(a.data.begin(), a.data.end(), out.begin());
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::UpdateBinary(int32_t block, std::span<const uint8_t> data) {
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(pcsc_storage::UpdateBinary(static_cast<uint16_t>(block), data), a);
        s != BRISKOLT_OK) {
        return Track(s);
    }
    return IsUnexplainedCardFailure(a.sw) ? CardRefusal(block) : DecodeStatusWord(a.sw, CommandKind::Write);
}

ReaderStatus PcscReader::LoadKeys(uint8_t p2, std::span<const uint8_t, 6> keyBytes, Answer& answer) {
    const Bytes command = pcsc_storage::LoadKeys(conn_.Config().keyStructure, p2, keyBytes);
    return Track(conn_.Exchange(command, answer));
}

// LOAD KEYS, then GENERAL AUTHENTICATE on the sector's first block (a 4K's
// sectors 32-39 included). P2 and the key number are the configured slot;
// a reader that refuses the slot as a key number (69 88) wants the key type
// there and key number 01, which is then kept for this reader.
reader::WireStatus PcscReader::WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) {
    const Connection::Atomic atomic(conn_);  // LOAD KEYS and AUTHENTICATE, with no other program's key between
    const PcscConfig& config = conn_.Config();
    // GENERAL AUTHENTICATE names the key type with the card's own AUTH codes.
    const uint8_t keyType = key == card::KeyType::A ? card::kAuthKeyA : card::kAuthKeyB;
    bool byType = config.keyByType || (!config.keySlotSet && conn_.KeyByType());
    Answer a;
    if (const ReaderStatus s = LoadKeys(byType ? keyType : config.keySlot, keyBytes, a); s != BRISKOLT_OK) {
        return s;
    }
    if (a.sw == kSwInvalidKeyNumber && !byType && !config.keySlotSet) {
        byType = true;
        if (const ReaderStatus s = LoadKeys(keyType, keyBytes, a); s != BRISKOLT_OK) {
            return s;
        }
        if (a.sw == kSwOk) {
            conn_.LearnKeyByType();
        }
    }
    if (a.sw != kSwOk) {
        return DecodeStatusWord(a.sw, CommandKind::LoadKeys);
    }
    const auto block = static_cast<uint16_t>(SelectedCard()->layout.FirstBlock(sector));
    const uint8_t keyNumber = byType ? kKeyNumberWithKeyType : config.keySlot;
    if (const ReaderStatus s = conn_.Exchange(GeneralAuthenticate(block, keyType, keyNumber), a); s != BRISKOLT_OK) {
        return Track(s);
    }
    return DecodeStatusWord(a.sw, CommandKind::Authenticate);
}

// The range is checked on the value read: no other program may change it
// before the card computes.
reader::WireStatus PcscReader::WireValueChange(int block, card::ValueChange change, int32_t amount) {
    const Connection::Atomic atomic(conn_);
    return ReaderCore::WireValueChange(block, change, amount);
}

// The trailer written is the one read.
reader::WireStatus PcscReader::WireChangeKeyA(int sector, std::span<const uint8_t, 6> key) {
    const Connection::Atomic atomic(conn_);
    return ReaderCore::WireChangeKeyA(sector, key);
}

// Once connected, the value step is known from the reader's command set.
reader::Capabilities PcscReader::WireCapabilities() const {
    reader::Capabilities capabilities = kPcscCapabilitiesBeforeConnecting;
    if (conn_.IsOpen()) {
        const bool offered = conn_.Caps().vendor || conn_.Caps().directTransmit || sakByGetData_ || conn_.KeyByType();
        capabilities.valueStep = offered ? reader::Offer::kYes : reader::Offer::kNo;
    }
    return capabilities;
}

// FF C2 00 03: the reader's answer carries the card's status word in its
// C0 03 XX SW1 SW2 object.
reader::WireStatus PcscReader::ValueByEnvelope(uint8_t block, card::ValueChange change, uint32_t amount) {
    const auto command = Value({ValueForm::EnvelopeIncrementDecrement, OpOf(change), block, amount});
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(*command, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    if (a.sw != kSwOk) {
        return DecodeStatusWord(a.sw, CommandKind::VendorValue);
    }
    const auto cardSw = EnvelopeStatus(a.data);
    return cardSw ? DecodeStatusWord(*cardSw, CommandKind::VendorValue) : BRISKOLT_OK;
}

// The reader's own value command where it has one: FF D7 (most significant
// byte first) on the common vendor set, FF D4/D8 (least significant first)
// on the reader that tells the SAK by GET DATA, FF C2 00 03 on the reader
// that addresses keys by type; else the card's commands through the PN53x.
reader::WireStatus PcscReader::WireValueStep(int block, card::ValueChange change, int32_t amount) {
    const auto b = static_cast<uint8_t>(block);
    const auto u = static_cast<uint32_t>(amount);
    const Capabilities& caps = conn_.Caps();
    if (caps.vendor || (!caps.directTransmit && sakByGetData_)) {
        const ValueForm form = caps.vendor ? ValueForm::D7MostSignificantFirst : ValueForm::D4D8LeastSignificantFirst;
        Answer a;
        if (const ReaderStatus s = conn_.Exchange(*Value({form, OpOf(change), b, u}), a); s != BRISKOLT_OK) {
            return Track(s);
        }
        return DecodeStatusWord(a.sw, CommandKind::VendorValue);
    }
    if (!caps.directTransmit) {
        return ValueByEnvelope(b, change, u);
    }
    // INCREMENT (C1) / DECREMENT (C0) with the amount least significant
    // first, then TRANSFER (B0) to the same block.
    const uint8_t op = change == card::ValueChange::Increment ? card::kIncrement : card::kDecrement;
    const std::array<uint8_t, 9> compute{pn53x::kHostFrame, pn53x::kInDataExchange, 0x01, op, b, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                         static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    const std::array<uint8_t, 5> transfer{pn53x::kHostFrame, pn53x::kInDataExchange, 0x01, card::kTransfer, b};
    for (const std::span<const uint8_t> frame : {std::span<const uint8_t>(compute), std::span<const uint8_t>(transfer)}) {
        std::vector<uint8_t> answer;
        if (const ReaderStatus s = conn_.Pn53x(frame, answer); s != BRISKOLT_OK) {
            return Track(s);
        }
        const auto error = pn53x::AnswerError(answer);
        if (!error) {
            return BRISKOLT_PCSC_TRANSPORT;
        }
        // PN53x status: 00 done, 14 authentication lost, else the card refused.
        if (*error == pn53x::kMifareAuthenticationError) {
            return BRISKOLT_NOT_AUTHENTICATED;
        }
        if (*error != pn53x::kOk) {
            return reader::kRefused;
        }
    }
    return BRISKOLT_OK;
}

}  // namespace pcsc
