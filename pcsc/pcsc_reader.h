// The 25 operations over PC/SC. One object per process (exports.cpp); its
// operations are split by subject:
//   pcsc_reader_activation.cpp  Select, Request, Halt, field power
//   classic_ops.cpp             Login, Read, Write, Change Key
//   value_ops.cpp               the value-block operations
//   iso14443_4_ops.cpp          ATS, exchanges, Deselect
//   reader_controls.cpp         firmware, buzzer, LED, EEPROM
//
// The library keeps the card's state as a card would (selected, halted,
// ISO/IEC 14443-4 active, the sector logged in to) from what it sent, so that
// it refuses what the card would refuse before anything is sent, and so
// that the checks run in the simulated reader's order: arguments, field,
// card present, card kind, ranges, state, authentication, content.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pcsc/card_info.h"
#include "card/classic_rules.h"
#include "pcsc/connection.h"
#include "reader/reader_api.h"

namespace pcsc {

class PcscReader final : public reader::ReaderApi {
public:
    PcscReader(Transport& transport, PcscConfig config);

#define TELVORIN_PCSC_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_PCSC_OPERATION)
#undef TELVORIN_PCSC_OPERATION

    // For tests.
    const Capabilities& Caps() const { return conn_.Caps(); }

private:
    enum class CardState { Unselected, Active, Protocol, Halted };

    // The field is on and a card is reachable: POWERED_DOWN, NO_CARD or a
    // PC/SC failure otherwise. A connection lost since the last call leaves
    // the card unselected.
    ReaderStatus Reach();
    // Reach, then the card must have been selected on this connection and
    // have that memory (NOT_SUPPORTED otherwise; WRONG_STATE if never selected).
    ReaderStatus ReachMemory(Memory memory);
    ReaderStatus RequireActive() const;
    // The block is in the sector logged in to.
    ReaderStatus RequireLogin(int32_t block) const;
    // After a failure: keep the local state in step with the connection.
    ReaderStatus Track(ReaderStatus status);
    void ForgetCard();

    // Classic blocks and Ultralight pages.
    ReaderStatus ReadBinary(int32_t block, std::array<uint8_t, 16>& out);
    ReaderStatus UpdateBinary(int32_t block, std::span<const uint8_t> data);
    ReaderStatus ReadMemory(int32_t block, std::array<uint8_t, 16>& out);
    ReaderStatus CheckValueBlockAccess(int32_t block, bool writing);
    ReaderStatus ValueChange(int32_t block, const uint8_t* data, card::ValueChange change);
    ReaderStatus VendorBuzzerLed(uint8_t p2, uint8_t t1, uint8_t t2, uint8_t repeat, uint8_t buzzer);
    // Select: connects afresh and learns the card; on failure no card is
    // held or known.
    ReaderStatus SelectCard();
    ReaderStatus LearnCard();
    ReaderStatus Iso14443_4Ready();
    ReaderStatus GuardPassThrough(std::span<const uint8_t> apdu) const;

    Connection conn_;
    bool fieldOff_ = false;
    bool known_ = false;  // card_ describes the card of the open connection
    CardState state_ = CardState::Unselected;
    CardInfo card_;
    std::optional<card::ClassicLogin> login_;
};

}  // namespace pcsc
