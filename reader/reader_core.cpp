// SPDX-License-Identifier: Apache-2.0
#include "reader/reader_core.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "card/ultralight.h"
#include "reader/card_note/card_note_access.h"
#include "reader/card_rule_statuses.h"
#include "reader/exchange_buffers.h"
#include "reader/hex_text.h"
#include "reader/reader_status.h"
#include "card/value_block.h"

namespace reader {
namespace {

// A wire's answer as the operation's status: a refusal means what the
// operation says it means.
ReaderStatus Named(WireStatus s, ReaderStatus refused) { return s == kRefused ? refused : s; }

// NOT_SUPPORTED for a function the library does not offer; OK to ask the wire.
ReaderStatus Offered(Offer offer) { return offer == Offer::kNo ? BRISKOLT_NOT_SUPPORTED : BRISKOLT_OK; }

// text into a caller's buffer of size bytes, cut to leave its terminating zero.
void CopyText(std::string_view text, char* out, std::size_t size) {
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

bool IsKeyType(uint8_t keyType) { return keyType == BRISKOLT_KEY_TYPE_A || keyType == BRISKOLT_KEY_TYPE_B; }

}  // namespace

// ---- Locking: one call at a time, through every exported function ----

template <typename F>
ReaderStatus ReaderCore::Serialised(F&& call) {
    const auto entered = Clock::now();
    std::unique_lock lock(mutex_, std::defer_lock);
    if (options_.lockWait) {
        if (!lock.try_lock_until(entered + *options_.lockWait)) {
            return options_.lockTimeoutStatus;
        }
    } else {
        lock.lock();
    }
    callStarted_ = entered;
    return call();
}

#define TELVORIN_READER_CORE_SERIALISE(name, params, args) \
    ReaderStatus ReaderCore::name params {                 \
        return Serialised([&] { return Do##name args; });  \
    }
BRISKOLT_OPERATIONS(TELVORIN_READER_CORE_SERIALISE)
#undef TELVORIN_READER_CORE_SERIALISE

// ---- What the reader knows of the card ----

void ReaderCore::ForgetCard() {
    selected_.reset();
    CardDropped();
}

// The card stopped being selected (request, halt, deselect, failed
// authentication, field off): no login, no ISO/IEC 14443-4 session.
void ReaderCore::CardDropped() {
    state_ = CardState::Unselected;
    login_.reset();
    ats_.reset();
}

const CardFacts* ReaderCore::Known() const { return selected_ ? &*selected_ : WireCardInField(); }

// ---- The checks, in the order of reader/README.md ----

ReaderStatus ReaderCore::Reach() {
    if (!fieldOn_) {
        return BRISKOLT_POWERED_DOWN;
    }
    return WireReach();
}

// A card in reach whose kind is known (WRONG_STATE before the first select
// on a wire that learns it there).
ReaderStatus ReaderCore::ReachKnown(const CardFacts*& card) {
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
    card = Known();
    return card != nullptr ? BRISKOLT_OK : BRISKOLT_WRONG_STATE;
}

// ReachKnown, and the card has that memory (NOT_SUPPORTED).
ReaderStatus ReaderCore::ReachMemory(Memory memory, const CardFacts*& card) {
    if (const ReaderStatus s = ReachKnown(card); s != BRISKOLT_OK) {
        return s;
    }
    return card->type.memory == memory ? BRISKOLT_OK : BRISKOLT_NOT_SUPPORTED;
}

ReaderStatus ReaderCore::RequireActive() const {
    return state_ == CardState::Active ? BRISKOLT_OK : BRISKOLT_WRONG_STATE;
}

ReaderStatus ReaderCore::RequireLogin(const CardFacts& card, int block) const {
    return login_ && login_->sector == card.layout.SectorOf(block) ? BRISKOLT_OK : BRISKOLT_NOT_AUTHENTICATED;
}

ReaderStatus ReaderCore::Iso14443_4Ready() {
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
    const CardFacts* card = Known();
    const bool selected = state_ == CardState::Active || state_ == CardState::Protocol;
    return card != nullptr && card->type.iso14443_4 && selected ? BRISKOLT_OK : BRISKOLT_NOT_ISO14443_4;
}

// A sector of a selected Classic card.
ReaderStatus ReaderCore::ClassicSector(int32_t sector, const CardFacts*& card) {
    if (const ReaderStatus s = ReachMemory(Memory::Classic, card); s != BRISKOLT_OK) {
        return s;
    }
    if (!card->layout.ValidSector(sector)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return RequireActive();
}

// A value block: Classic memory, a data block (a trailer is never a value
// block), the card selected, its sector logged in to; block 0 is read-only.
ReaderStatus ReaderCore::ValueBlockChecks(int32_t block, bool writing) {
    const CardFacts* card = nullptr;
    if (const ReaderStatus s = ReachMemory(Memory::Classic, card); s != BRISKOLT_OK) {
        return s;
    }
    if (!card->layout.ValidBlock(block) || card->layout.IsTrailer(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = RequireLogin(*card, block); s != BRISKOLT_OK) {
        return s;
    }
    return writing && block == 0 ? BRISKOLT_READ_ONLY : BRISKOLT_OK;
}

// ---- The reader's own functions ----

ReaderStatus ReaderCore::DoGetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) {
    if (version == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = Offered(WireCapabilities().firmwareVersion); s != BRISKOLT_OK) {
        return s;
    }
    std::string text;
    if (const ReaderStatus s = WireFirmware(text); s != BRISKOLT_OK) {
        return s;
    }
    CopyText(text, version, BRISKOLT_VERSION_SIZE);
    return BRISKOLT_OK;
}

ReaderStatus ReaderCore::DoReaderBeep(int32_t durationMs) {
    if (durationMs < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const ReaderStatus s = Offered(WireCapabilities().beep);
    return s != BRISKOLT_OK ? s : WireBeep(durationMs);
}

ReaderStatus ReaderCore::DoReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    if (onMs < 0 || offMs < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const ReaderStatus s = Offered(WireCapabilities().beep);
    return s != BRISKOLT_OK ? s : WireBeepRepeat(count, onMs, offMs);
}

ReaderStatus ReaderCore::DoReaderSetLed(uint8_t on, int32_t value) {
    if (on > 1 || value < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const ReaderStatus s = Offered(WireCapabilities().led);
    return s != BRISKOLT_OK ? s : WireLed(on == 1, value);
}

ReaderStatus ReaderCore::DoEepromWrite(uint16_t address, int32_t length, const uint8_t* data) {
    if (data == nullptr || length < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const ReaderStatus s = Offered(WireCapabilities().eeprom);
    return s != BRISKOLT_OK ? s : WireEepromWrite(address, std::span<const uint8_t>(data, static_cast<size_t>(length)));
}

ReaderStatus ReaderCore::DoEepromRead(uint16_t address, uint8_t length, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]) {
    if (data == nullptr || length > BRISKOLT_EEPROM_READ_SIZE) {
        return BRISKOLT_BAD_ARGUMENT;  // nothing is ever written past the 20-byte buffer
    }
    const ReaderStatus s = Offered(WireCapabilities().eeprom);
    return s != BRISKOLT_OK ? s : WireEepromRead(address, std::span<uint8_t>(data, length));
}

ReaderStatus ReaderCore::DoReaderPowerUp() {
    return CardOperation([&]() -> ReaderStatus {
        const ReaderStatus s = WireField(true);
        if (s == BRISKOLT_OK) {
            fieldOn_ = true;
        }
        return s;
    });
}

// The card loses power: it comes back idle when the field returns.
ReaderStatus ReaderCore::DoReaderPowerDown() {
    return CardOperation([&]() -> ReaderStatus {
        const ReaderStatus s = WireField(false);
        if (s == BRISKOLT_OK) {
            fieldOn_ = false;
            CardDropped();
        }
        return s;
    });
}

ReaderStatus ReaderCore::WireFirmware(std::string&) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderCore::WireBeep(int32_t) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderCore::WireBeepRepeat(uint8_t, int32_t, int32_t) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderCore::WireLed(bool, int32_t) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderCore::WireEepromRead(uint16_t, std::span<uint8_t>) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus ReaderCore::WireEepromWrite(uint16_t, std::span<const uint8_t>) { return BRISKOLT_NOT_SUPPORTED; }

// ---- ISO/IEC 14443-3 ----

ReaderStatus ReaderCore::DoMifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) {
    if (atq == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
            return s;
        }
        uint16_t atqa = 0;
        const WireStatus s = WireRequest(atqa);
        if (s == BRISKOLT_OK || s == kRefused) {
            CardDropped();  // whatever the card was doing, a REQA ends it
        }
        if (s != BRISKOLT_OK) {
            return Named(s, BRISKOLT_NO_CARD);
        }
        atq[0] = static_cast<uint8_t>(atqa & 0xFF);  // as on air: least significant byte first
        atq[1] = static_cast<uint8_t>(atqa >> 8);
        return BRISKOLT_OK;
    });
}

// Works from any state; a selection ends any login and any ISO/IEC 14443-4
// session, even of a card already selected.
ReaderStatus ReaderCore::Select(std::vector<uint8_t>& uid) {
    if (!fieldOn_) {
        return BRISKOLT_POWERED_DOWN;
    }
    const bool wasSelected = state_ == CardState::Active || state_ == CardState::Protocol;
    CardDropped();
    CardFacts card;
    if (const WireStatus s = WireSelect(wasSelected, card); s != BRISKOLT_OK) {
        return Named(s, BRISKOLT_NO_CARD);
    }
    uid = card.uid;
    selected_ = std::move(card);
    state_ = CardState::Active;
    return BRISKOLT_OK;
}

ReaderStatus ReaderCore::DoCardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) {
    if (uid == nullptr || sak == nullptr || uidLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return NotedSelection(CardOperation([&]() -> ReaderStatus {
        std::vector<uint8_t> bytes;
        if (const ReaderStatus s = Select(bytes); s != BRISKOLT_OK) {
            return s;
        }
        if (!selected_->sak) {
            // A reader that cannot tell this card's SAK: refused, and not held.
            WireDropCard();
            ForgetCard();
            return BRISKOLT_NOT_SUPPORTED;
        }
        const size_t length = std::min<size_t>(bytes.size(), BRISKOLT_CARD_UID_SIZE);
        std::copy_n(bytes.begin(), length, uid);
        *sak = *selected_->sak;
        *uidLength = static_cast<uint8_t>(length);
        return BRISKOLT_OK;
    }));
}

// CardSelect without the SAK: a card whose SAK the reader cannot tell is
// selected all the same.
ReaderStatus ReaderCore::DoMifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) {
    if (uid == nullptr || uidLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return NotedSelection(CardOperation([&]() -> ReaderStatus {
        std::vector<uint8_t> bytes;
        if (const ReaderStatus s = Select(bytes); s != BRISKOLT_OK) {
            return s;
        }
        const size_t length = std::min<size_t>(bytes.size(), BRISKOLT_CARD_UID_SIZE);
        std::copy_n(bytes.begin(), length, uid);
        *uidLength = static_cast<uint8_t>(length);
        return BRISKOLT_OK;
    }));
}

// The tools that load this library learn the family it selected from the
// card note (card_note/card_note.h): no operation's output names it.
ReaderStatus ReaderCore::NotedSelection(ReaderStatus status) const {
    NoteSelectedCard(status == BRISKOLT_OK && selected_ ? std::string(selected_->type.name) : std::string());
    return status;
}

ReaderStatus ReaderCore::DoMifareHalt() {
    return CardOperation([&]() -> ReaderStatus {
        if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
            return s;  // ISO/IEC 14443-4 ends with ProDeselect
        }
        const WireStatus s = WireHalt();
        if (s == BRISKOLT_OK) {
            CardDropped();
            state_ = CardState::Halted;
        }
        return Named(s, BRISKOLT_NO_CARD);
    });
}

// ---- MIFARE Classic and Ultralight memory ----

ReaderStatus ReaderCore::DoMifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr || !IsKeyType(keyType)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        const CardFacts* card = nullptr;
        if (const ReaderStatus s = ClassicSector(sector, card); s != BRISKOLT_OK) {
            return s;
        }
        login_.reset();
        card::ClassicLogin login{sector, keyType == BRISKOLT_KEY_TYPE_A ? card::KeyType::A : card::KeyType::B, {}};
        std::copy_n(key, BRISKOLT_KEY_SIZE, login.keyBytes.begin());
        const ReaderStatus s = Named(WireAuthenticate(sector, login.key, login.keyBytes), BRISKOLT_AUTH_FAILED);
        if (s == BRISKOLT_AUTH_FAILED) {
            CardDropped();  // the card stops answering until it is selected again
        } else if (s == BRISKOLT_OK) {
            login_ = login;
        }
        return s;
    });
}

// A Classic block of the sector logged in to, or four Ultralight pages from
// one (rolling over at the end, as the card's READ does).
ReaderStatus ReaderCore::Read(int32_t block, std::array<uint8_t, 16>& out) {
    const CardFacts* card = nullptr;
    if (const ReaderStatus s = ReachKnown(card); s != BRISKOLT_OK) {
        return s;
    }
    if (card->type.memory == Memory::Classic) {
        if (!card->layout.ValidBlock(block)) {
            return BRISKOLT_BAD_ARGUMENT;
        }
        if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireLogin(*card, block); s != BRISKOLT_OK) {
            return s;
        }
    } else if (card->type.memory == Memory::Ultralight) {
        if (const ReaderStatus s = UltralightPageStatus(block, card->type.ultralightPages); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
            return s;
        }
    } else {
        return BRISKOLT_NOT_SUPPORTED;
    }
    return Named(WireReadBlock(block, out), BRISKOLT_ACCESS_DENIED);
}

ReaderStatus ReaderCore::DoCardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) {
    if (data == nullptr || length == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        std::array<uint8_t, 16> out{};
        if (const ReaderStatus s = Read(block, out); s != BRISKOLT_OK) {
            return s;
        }
        std::copy(out.begin(), out.end(), data);
        *length = static_cast<uint8_t>(out.size());
        return BRISKOLT_OK;
    });
}

// CardRead into the 20-byte buffer: the same 16 bytes.
ReaderStatus ReaderCore::DoMifareReadBlock(uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) {
    uint8_t buffer[BRISKOLT_CARD_READ_SIZE];
    uint8_t length = 0;
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const ReaderStatus s = DoCardRead(block, buffer, &length);
    if (s == BRISKOLT_OK) {
        std::copy_n(buffer, length, data);
    }
    return s;
}

// Classic: a whole block (count 16) of the sector logged in to; never block
// 0, never a trailer with inconsistent access bits. Ultralight: one page
// from the first 4 bytes (WRITE, count 4, or COMPATIBILITY WRITE, count 16);
// never the UID pages 0-1.
ReaderStatus ReaderCore::DoCardWrite(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        const CardFacts* card = nullptr;
        if (const ReaderStatus s = ReachKnown(card); s != BRISKOLT_OK) {
            return s;
        }
        if (card->type.memory == Memory::Ultralight) {
            if (const ReaderStatus s = UltralightPageStatus(block, card->type.ultralightPages); s != BRISKOLT_OK) {
                return s;
            }
            if (const ReaderStatus s = UltralightWriteCountStatus(count); s != BRISKOLT_OK) {
                return s;
            }
            if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
                return s;
            }
            if (card::IsUltralightUidPage(block)) {
                return BRISKOLT_READ_ONLY;
            }
            return Named(WireWriteBlock(block, std::span<const uint8_t>(data, 4)), BRISKOLT_READ_ONLY);
        }
        if (card->type.memory != Memory::Classic) {
            return BRISKOLT_NOT_SUPPORTED;
        }
        if (!card->layout.ValidBlock(block)) {
            return BRISKOLT_BAD_ARGUMENT;
        }
        if (count != BRISKOLT_BLOCK_SIZE) {
            return BRISKOLT_BAD_COUNT;
        }
        if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireLogin(*card, block); s != BRISKOLT_OK) {
            return s;
        }
        if (block == 0) {
            return BRISKOLT_READ_ONLY;  // the manufacturer block: never sent (some cards would take it)
        }
        const std::span<const uint8_t, 16> bytes(data, 16);
        const bool trailer = card->layout.IsTrailer(block);
        if (trailer) {
            // A trailer with inconsistent access bits blocks the sector for good.
            if (const ReaderStatus s = TrailerWriteStatus(bytes); s != BRISKOLT_OK) {
                return s;
            }
        }
        const ReaderStatus s = Named(WireWriteBlock(block, bytes), BRISKOLT_ACCESS_DENIED);
        if (s == BRISKOLT_OK && trailer) {
            // The login's key may just have changed: remember the key now on
            // the card, so that a later key change keeps key B as it is.
            const size_t at = login_->key == card::KeyType::A ? card::kTrailerKeyA : card::kTrailerKeyB;
            std::copy_n(data + at, login_->keyBytes.size(), login_->keyBytes.begin());
        }
        return s;
    });
}

ReaderStatus ReaderCore::DoMifareChangeKey(int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        const CardFacts* card = nullptr;
        if (const ReaderStatus s = ClassicSector(sector, card); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireLogin(*card, card->layout.TrailerBlock(sector)); s != BRISKOLT_OK) {
            return s;
        }
        const std::span<const uint8_t, 6> newKey(key, 6);
        const ReaderStatus s = Named(WireChangeKeyA(sector, newKey), BRISKOLT_ACCESS_DENIED);
        if (s == BRISKOLT_OK && login_->key == card::KeyType::A) {
            std::copy(newKey.begin(), newKey.end(), login_->keyBytes.begin());
        }
        return s;
    });
}

// MIFARE has no command for key A alone: the trailer read with the login's
// key, written whole with the new key A and everything else as read.
WireStatus ReaderCore::WireChangeKeyA(int sector, std::span<const uint8_t, 6> key) {
    const int trailer = Known()->layout.TrailerBlock(sector);
    std::array<uint8_t, 16> current{};
    if (const WireStatus s = WireReadBlock(trailer, current); s != BRISKOLT_OK) {
        return s;
    }
    card::TrailerBytes next{};
    if (const ReaderStatus s = StatusOf(card::ComposeKeyAChange(current, *login_, key, next)); s != BRISKOLT_OK) {
        return s;
    }
    return WireWriteBlock(trailer, next);
}

// ---- Value blocks ----

ReaderStatus ReaderCore::DoMifareReadValue(int32_t block, uint8_t value[BRISKOLT_VALUE_SIZE]) {
    if (value == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        if (const ReaderStatus s = ValueBlockChecks(block, false); s != BRISKOLT_OK) {
            return s;
        }
        std::array<uint8_t, 16> bytes{};
        if (const ReaderStatus s = Named(WireReadBlock(block, bytes), BRISKOLT_ACCESS_DENIED); s != BRISKOLT_OK) {
            return s;
        }
        const auto decoded = card::DecodeValueBlock(bytes);
        if (!decoded) {
            return BRISKOLT_NOT_VALUE_BLOCK;
        }
        card::WriteInt32Le(decoded->value, value);  // the rest of the buffer is untouched
        return BRISKOLT_OK;
    });
}

// The value from data[0..3], least significant first; the address byte is
// the block number. Bytes 4-15 are never read.
ReaderStatus ReaderCore::DoMifareWriteValue(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        if (const ReaderStatus s = ValueBlockChecks(block, true); s != BRISKOLT_OK) {
            return s;
        }
        const auto formatted = card::EncodeValueBlock(card::ReadInt32Le(data), static_cast<uint8_t>(block));
        return Named(WireWriteBlock(block, formatted), BRISKOLT_ACCESS_DENIED);
    });
}

// The amount is a magnitude: one with bit 31 set is refused before anything
// else, or a decrement by -5 would add 5 and a key with only the decrement
// right could recharge the block.
ReaderStatus ReaderCore::ChangeValue(int32_t block, const uint8_t* data, card::ValueChange change) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const std::optional<int32_t> amount = card::ValueAmount(data);
    if (!amount) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        if (const ReaderStatus s = ValueBlockChecks(block, true); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = Offered(WireCapabilities().valueStep); s != BRISKOLT_OK) {
            return s;
        }
        return Named(WireValueChange(block, change, *amount), BRISKOLT_ACCESS_DENIED);
    });
}

WireStatus ReaderCore::WireValueChange(int block, card::ValueChange change, int32_t amount) {
    std::array<uint8_t, 16> bytes{};
    if (const ReaderStatus s = Named(WireReadBlock(block, bytes), BRISKOLT_ACCESS_DENIED); s != BRISKOLT_OK) {
        return s;
    }
    const auto decoded = card::DecodeValueBlock(bytes);
    if (!decoded) {
        return BRISKOLT_NOT_VALUE_BLOCK;
    }
    if (!card::ApplyValueChange(decoded->value, amount, change)) {
        return BRISKOLT_VALUE_OVERFLOW;
    }
    return WireValueStep(block, change, amount);
}

ReaderStatus ReaderCore::DoMifareIncrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return ChangeValue(block, data, card::ValueChange::Increment);
}

ReaderStatus ReaderCore::DoMifareDecrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return ChangeValue(block, data, card::ValueChange::Decrement);
}

// ---- ISO/IEC 14443-4 ----

// RATS once per selection; asked again while the protocol is active, the
// same ATS.
ReaderStatus ReaderCore::Activate(std::vector<uint8_t>& ats) {
    if (state_ == CardState::Protocol && ats_) {
        ats = *ats_;
        return BRISKOLT_OK;
    }
    if (const WireStatus s = WireActivate(ats); s != BRISKOLT_OK) {
        return Named(s, BRISKOLT_NOT_ISO14443_4);
    }
    login_.reset();
    state_ = CardState::Protocol;
    ats_ = ats;
    return BRISKOLT_OK;
}

ReaderStatus ReaderCore::DoProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) {
    if (ats == nullptr || atsLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    return CardOperation([&]() -> ReaderStatus {
        if (const ReaderStatus s = Iso14443_4Ready(); s != BRISKOLT_OK) {
            return s;
        }
        std::vector<uint8_t> bytes;
        if (const ReaderStatus s = Activate(bytes); s != BRISKOLT_OK) {
            return s;
        }
        return reader::CopyCountedBytes(bytes, ats, atsLength);
    });
}

// A selected ISO/IEC 14443-4 card is enough: it is activated first when needed.
ReaderStatus ReaderCore::Exchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
    if (const ReaderStatus s = Iso14443_4Ready(); s != BRISKOLT_OK) {
        return s;
    }
    if (options_.exchangeActivatesFirst && state_ != CardState::Protocol) {
        std::vector<uint8_t> ats;
        if (const ReaderStatus s = Activate(ats); s != BRISKOLT_OK) {
            return s;
        }
    }
    if (const WireStatus s = WireExchange(apdu, response); s != BRISKOLT_OK) {
        return Named(s, BRISKOLT_NO_CARD);
    }
    if (state_ != CardState::Protocol) {
        login_.reset();
        state_ = CardState::Protocol;
    }
    return BRISKOLT_OK;
}

ReaderStatus ReaderCore::DoProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                                       uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t* responseLength) {
    if (const ReaderStatus s = reader::CheckExchangeArguments(command, commandLength, response, responseLength);
        s != BRISKOLT_OK) {
        return s;
    }
    return CardOperation([&]() -> ReaderStatus {
        exchangeAnswer_.clear();
        const std::span<const uint8_t> apdu(command, static_cast<size_t>(commandLength));
        if (const ReaderStatus s = Exchange(apdu, exchangeAnswer_); s != BRISKOLT_OK) {
            return s;
        }
        return reader::CopyCountedBytes(exchangeAnswer_, response, responseLength);
    });
}

// ProExchange on hexadecimal text; the buffer always holds a text, empty on
// any failure.
ReaderStatus ReaderCore::DoProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) {
    if (response == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    response[0] = '\0';
    std::vector<uint8_t> apdu;
    if (const ReaderStatus s = reader::ParseApduHex(command, apdu); s != BRISKOLT_OK) {
        return s;
    }
    return CardOperation([&]() -> ReaderStatus {
        std::vector<uint8_t> answer;
        if (const ReaderStatus s = Exchange(apdu, answer); s != BRISKOLT_OK) {
            return s;
        }
        return reader::FormatResponseHex(answer, response, BRISKOLT_HEX_RESPONSE_SIZE);
    });
}

ReaderStatus ReaderCore::DoProDeselect() {
    return CardOperation([&]() -> ReaderStatus {
        if (const ReaderStatus s = Iso14443_4Ready(); s != BRISKOLT_OK) {
            return s;
        }
        const WireStatus s = WireDeselect();
        if (s == BRISKOLT_OK) {
            CardDropped();
            state_ = CardState::Halted;
        }
        return Named(s, BRISKOLT_NOT_ISO14443_4);
    });
}

}  // namespace reader
