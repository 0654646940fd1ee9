// SPDX-License-Identifier: Apache-2.0
// The PC/SC library as a wire under the reader core: the core checks the
// arguments, keeps the card's state (selected, halted, ISO/IEC 14443-4, the
// sector and key logged in to) and runs the checks in its order
// (reader/README.md), so that what a card would refuse is refused before anything is
// sent. This class sends the commands, split by subject:
//   pcsc_reader_activation.cpp  select, request, halt, field power
//   classic_ops.cpp             login, block and page read and write, value steps
//   iso14443_4_ops.cpp          ATS, exchanges, deselect
//   reader_controls.cpp         firmware, buzzer, LED
#pragma once

#include <cstdint>
#include <span>

#include "pcsc/card_info.h"
#include "pcsc/connection.h"
#include "reader/reader_core.h"

namespace pcsc {

class PcscReader final : public reader::ReaderCore {
public:
    PcscReader(Transport& transport, PcscConfig config);

    // For tests.
    const Capabilities& Caps() const { return conn_.Caps(); }
    // The family the last Select named, as far as this reader tells it.
    card::Family SelectedFamily() const {
        return SelectedCard() ? SelectedCard()->type.family : card::Family::Unknown;
    }

private:
    // After a failure: a connection lost on the way takes the card with it.
    ReaderStatus Track(ReaderStatus status);
    ReaderStatus ReadBinary(int32_t block, std::array<uint8_t, 16>& out);
    ReaderStatus ReadPage(int32_t page, uint8_t* out);
    // A READ or UPDATE BINARY refused with a word naming no cause (63 00):
    // NOT_AUTHENTICATED where the block has no login, else the card refused
    // (ACCESS_DENIED, or READ_ONLY for an Ultralight page).
    ReaderStatus CardRefusal(int32_t block) const;
    ReaderStatus LoadKeys(uint8_t p2, std::span<const uint8_t, 6> keyBytes, Answer& answer);
    reader::WireStatus ValueByEnvelope(uint8_t block, card::ValueChange change, uint32_t amount);
    // The reader's own pseudo-APDU: through the card's connection when one is
    // open or a card is there, else through escape.
    ReaderStatus ReaderCommand(std::span<const uint8_t> command, Answer& answer);
    ReaderStatus UpdateBinary(int32_t block, std::span<const uint8_t> data);
    ReaderStatus VendorBuzzerLed(uint8_t p2, uint8_t t1, uint8_t t2, uint8_t repeat, uint8_t buzzer);
    ReaderStatus GuardPassThrough(std::span<const uint8_t> apdu) const;
    ReaderStatus EndSelection(std::span<const uint8_t> frame, uint8_t worstGood);

    ReaderStatus WireReach() override;
    reader::WireStatus WireRequest(uint16_t& atqa) override;
    // Connects afresh and learns the card; on failure no card is held.
    reader::WireStatus WireSelect(bool wasSelected, reader::CardFacts& card) override;
    // The card's facts go to the core, which keeps them; only the extras stay here.
    ReaderStatus LearnCard(reader::CardFacts& card);
    void WireDropCard() override;
    reader::WireStatus WireHalt() override;
    reader::WireStatus WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) override;
    reader::WireStatus WireReadBlock(int block, std::array<uint8_t, 16>& out) override { return ReadBinary(block, out); }
    reader::WireStatus WireWriteBlock(int block, std::span<const uint8_t> data) override {
        return UpdateBinary(block, data);
    }
    reader::Capabilities WireCapabilities() const override;
    reader::WireStatus WireValueStep(int block, card::ValueChange change, int32_t amount) override;
    // In one PC/SC transaction: no other program's exchange between the read and the write.
    reader::WireStatus WireValueChange(int block, card::ValueChange change, int32_t amount) override;
    reader::WireStatus WireChangeKeyA(int sector, std::span<const uint8_t, 6> key) override;
    reader::WireStatus WireActivate(std::vector<uint8_t>& ats) override;
    reader::WireStatus WireExchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) override;
    reader::WireStatus WireDeselect() override;
    ReaderStatus WireField(bool on) override;
    ReaderStatus WireFirmware(std::string& text) override;
    ReaderStatus WireBeep(int32_t durationMs) override;
    ReaderStatus WireBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) override;
    ReaderStatus WireLed(bool on, int32_t value) override;

    Connection conn_;
    CardExtras extras_;  // of the card selected on the open connection
    bool sakByGetData_ = false;  // the reader answered GET DATA for the SAK (FF CA 02)
};

}  // namespace pcsc
