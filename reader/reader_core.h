// SPDX-License-Identifier: Apache-2.0
// The one reader core every reader library derives from. It holds, once for
// all of them: the argument checks of the 25 operations, what the reader
// knows of the card (field, selected / halted / ISO/IEC 14443-4, the sector
// and key logged in to), the order of the checks (reader/README.md, "The
// order of the checks"), the operations derived from others, and the locking: one
// call at a time.
//
// A library implements only the wire below: the commands that go to its
// reader and card. Each returns OK, kRefused (the card refused the command
// or did not answer: the core names the failure as the operation means it),
// or a status the wire names itself (a card answer it can tell apart, or a
// failure only that library meets: PC/SC, the device, the chip).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "card/classic_rules.h"
#include "reader/capabilities.h"
#include "reader/card_facts.h"
#include "reader/reader_api.h"
#include "reader/reader_status.h"

namespace reader {

using WireStatus = ReaderStatus;
inline constexpr WireStatus kRefused = -1;

// A callable held by reference for the length of one call: no copy, no allocation.
class CallRef {
public:
    template <typename F>
    explicit CallRef(F& f) : object_(&f), call_([](void* o) -> ReaderStatus { return (*static_cast<F*>(o))(); }) {}
    ReaderStatus operator()() const { return call_(object_); }

private:
    void* object_;
    ReaderStatus (*call_)(void*);
};

class ReaderCore : public ReaderApi {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        // ISO/IEC 14443-4 exchanges on a card only selected send RATS first
        // (through WireActivate); otherwise the wire's exchange activates it.
        bool exchangeActivatesFirst = false;
        // How long a call waits for the one before it; nothing: as long as
        // it takes. A call that waits longer answers lockTimeoutStatus.
        std::optional<std::chrono::milliseconds> lockWait;
        ReaderStatus lockTimeoutStatus = BRISKOLT_NOT_SUPPORTED;
    };

    ReaderCore() = default;
    explicit ReaderCore(Options options) : options_(options) {}

#define TELVORIN_READER_CORE_OPERATION(name, params, args) ReaderStatus name params final;
    BRISKOLT_OPERATIONS(TELVORIN_READER_CORE_OPERATION)
#undef TELVORIN_READER_CORE_OPERATION

    enum class CardState { Unselected, Active, Protocol, Halted };

    // What the reader knows, for the wires and for tests.
    bool FieldOn() const { return fieldOn_; }
    CardState State() const { return state_; }
    // The card selected last, kept after it leaves the active state; nothing
    // before the first select and after ForgetCard.
    const std::optional<CardFacts>& SelectedCard() const { return selected_; }
    const std::optional<card::ClassicLogin>& Login() const { return login_; }

    // What the wire declares it offers now (reader/capabilities.h).
    Capabilities DeclaredCapabilities() const { return WireCapabilities(); }

protected:
    // The wire lost the card (a connection ended, the device was opened
    // again): nothing is known of it until the next select.
    void ForgetCard();
    // When the running call entered the core (before it waited for the lock).
    Clock::time_point CallStarted() const { return callStarted_; }

    // ---- The wire ----

    // What this library offers (reader/capabilities.h). The core answers
    // NOT_SUPPORTED for a function declared kNo, after the arguments are
    // checked and without asking the wire; for kYes and kByReader it asks
    // the wire. A library whose reader is known only once connected may
    // answer kByReader until then and kYes or kNo after.
    virtual Capabilities WireCapabilities() const = 0;

    // Runs one card operation's checks and commands (everything after the
    // argument checks) as one piece, e.g. as one task on a device.
    virtual ReaderStatus WireSession(CallRef body) { return body(); }
    // Before a card operation other than select, with the field on: OK when
    // a card may be there, NO_CARD when the wire knows the field is empty,
    // or the wire's own failure.
    virtual ReaderStatus WireReach() { return BRISKOLT_OK; }
    // The card in the field before any select, for a wire that holds it;
    // nothing for one that learns the card only by selecting it.
    virtual const CardFacts* WireCardInField() const { return nullptr; }

    // ISO/IEC 14443-3. REQA: the ATQA (kRefused: no card answered).
    virtual WireStatus WireRequest(uint16_t& atqa) = 0;
    // WUPA (waking a halted card), anticollision and select, from any state;
    // wasSelected: the core held the card selected. kRefused: no card.
    virtual WireStatus WireSelect(bool wasSelected, CardFacts& card) = 0;
    // HLTA to the selected card.
    virtual WireStatus WireHalt() = 0;
    // The core gives up the card just selected (CardSelect of a card whose
    // SAK the reader cannot tell): a wire that holds it lets it go.
    virtual void WireDropCard() {}

    // MIFARE Classic and Ultralight. kRefused: AUTH_FAILED for an
    // authentication, ACCESS_DENIED for a read or a Classic write, READ_ONLY
    // for an Ultralight page write (a locked page).
    virtual WireStatus WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) = 0;
    virtual WireStatus WireReadBlock(int block, std::array<uint8_t, 16>& out) = 0;
    // 16 bytes to a Classic block, 4 to an Ultralight page.
    virtual WireStatus WireWriteBlock(int block, std::span<const uint8_t> data) = 0;
    // INCREMENT or DECREMENT by amount, then TRANSFER to the same block.
    // kRefused: ACCESS_DENIED.
    virtual WireStatus WireValueStep(int block, card::ValueChange change, int32_t amount) = 0;
    // The value operation as a whole: the block is read first, so that its
    // format and the result's range are checked before the card changes
    // anything, then WireValueStep. A wire may wrap it (PC/SC holds the card
    // from the read to the step); every wire runs it.
    virtual WireStatus WireValueChange(int block, card::ValueChange change, int32_t amount);
    // Key A of a sector replaced, nothing else changed: the trailer is read
    // with the login's key and written whole, only when its access bits and
    // key B are known. A wire may wrap it (PC/SC holds the card from the read
    // to the write); every wire runs it.
    virtual WireStatus WireChangeKeyA(int sector, std::span<const uint8_t, 6> key);

    // ISO/IEC 14443-4. RATS: the ATS, TL first (kRefused: NOT_ISO14443_4).
    virtual WireStatus WireActivate(std::vector<uint8_t>& ats) = 0;
    // One APDU and its answer (kRefused: NO_CARD).
    virtual WireStatus WireExchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) = 0;
    // S(DESELECT): the card halts.
    virtual WireStatus WireDeselect() = 0;

    // The RF field.
    virtual ReaderStatus WireField(bool on) = 0;

    // The reader's own functions, with their arguments checked, called only
    // where WireCapabilities offers them; a wire offering one by reader
    // answers NOT_SUPPORTED from a reader that lacks it.
    virtual ReaderStatus WireFirmware(std::string& text);
    virtual ReaderStatus WireBeep(int32_t durationMs);
    virtual ReaderStatus WireBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs);
    virtual ReaderStatus WireLed(bool on, int32_t value);
    virtual ReaderStatus WireEepromRead(uint16_t address, std::span<uint8_t> out);
    virtual ReaderStatus WireEepromWrite(uint16_t address, std::span<const uint8_t> data);

private:
    template <typename F>
    ReaderStatus Serialised(F&& call);
    template <typename F>
    ReaderStatus CardOperation(F&& body) {
        return WireSession(CallRef(body));
    }

    // The checks in their order, each OK or the status that stops the operation.
    ReaderStatus Reach();
    ReaderStatus ReachKnown(const CardFacts*& card);
    ReaderStatus ReachMemory(Memory memory, const CardFacts*& card);
    ReaderStatus RequireActive() const;
    ReaderStatus RequireLogin(const CardFacts& card, int block) const;
    ReaderStatus Iso14443_4Ready();
    ReaderStatus ClassicSector(int32_t sector, const CardFacts*& card);
    ReaderStatus ValueBlockChecks(int32_t block, bool writing);
    const CardFacts* Known() const;

    ReaderStatus Select(std::vector<uint8_t>& uid);
    ReaderStatus NotedSelection(ReaderStatus status) const;
    ReaderStatus Read(int32_t block, std::array<uint8_t, 16>& out);
    ReaderStatus ChangeValue(int32_t block, const uint8_t* data, card::ValueChange change);
    ReaderStatus Activate(std::vector<uint8_t>& ats);
    ReaderStatus Exchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response);
    void CardDropped();

#define TELVORIN_READER_CORE_STEP(name, params, args) ReaderStatus Do##name params;
    BRISKOLT_OPERATIONS(TELVORIN_READER_CORE_STEP)
#undef TELVORIN_READER_CORE_STEP

    Options options_;
    std::timed_mutex mutex_;
    Clock::time_point callStarted_;

    bool fieldOn_ = true;
    CardState state_ = CardState::Unselected;
    std::optional<CardFacts> selected_;
    std::optional<card::ClassicLogin> login_;
    std::optional<std::vector<uint8_t>> ats_;  // answered to RATS since the selection
    // ProExchange's answer, kept so that an exchange allocates nothing once
    // the buffer has grown; used under the lock. Not thread_local: a library
    // with a thread_local that has a destructor cannot be unloaded (the C
    // library pins it until the thread ends), and its connection to the
    // reader would outlive dlclose.
    std::vector<uint8_t> exchangeAnswer_;
};

}  // namespace reader
