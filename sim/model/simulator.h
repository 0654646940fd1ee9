// SPDX-License-Identifier: Apache-2.0
// The simulated reader: its RF field, LED, buzzer and EEPROM, and the one card
// in its field, as a wire under the reader core (reader/reader_core.h). The
// core checks the arguments, the field, the card's kind, ranges, state and
// login in their order; the card model answers the rest (access conditions,
// content) exactly as a card does.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "reader/reader_core.h"
#include "sim/model/card.h"
#include "sim/model/eeprom.h"
#include "sim/model/sim_config.h"
#include "sim/simulator_capabilities.h"

namespace sim {

struct LedState {
    bool on = false;
    int32_t value = 0;
};

struct BuzzerState {
    int32_t beepMs = 0;          // last ReaderBeep
    uint8_t repeatCount = 0;     // last ReaderBeepRepeat
    int32_t repeatOnMs = 0;
    int32_t repeatOffMs = 0;
};

class Simulator final : public reader::ReaderCore {
public:
    static constexpr const char* kFirmwareVersion = "Briskolt sim 1.0.0";

    // card may be null: an empty field. Each card exchange takes latency.
    explicit Simulator(std::unique_ptr<Card> card, std::chrono::milliseconds latency = {});
    explicit Simulator(const SimConfig& config);

    // What the reader holds, for tests.
    const LedState& Led() const { return led_; }
    const BuzzerState& Buzzer() const { return buzzer_; }
    const Eeprom& EepromMemory() const { return eeprom_; }
    Card* CardInField() const { return card_.get(); }

private:
    // The exchange's latency, then a card in the field (NO_CARD otherwise).
    ReaderStatus BeginCardExchange();

    ReaderStatus WireReach() override { return BeginCardExchange(); }
    const reader::CardFacts* WireCardInField() const override {
        return card_ && card_->InField() ? &facts_ : nullptr;
    }
    // One frame to the card: OK for the answer wanted, kRefused otherwise.
    reader::WireStatus Send(std::span<const uint8_t> frame, CardReply::Kind wanted, CardReply* reply = nullptr);
    reader::WireStatus WireRequest(uint16_t& atqa) override;
    reader::WireStatus WireSelect(bool wasSelected, reader::CardFacts& card) override;
    reader::WireStatus WireHalt() override;
    // The memory commands go to the card as frames, through its one entry.
    reader::WireStatus WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) override;
    reader::WireStatus WireReadBlock(int block, std::array<uint8_t, 16>& out) override;
    reader::WireStatus WireWriteBlock(int block, std::span<const uint8_t> data) override;
    reader::WireStatus WireValueStep(int block, card::ValueChange change, int32_t amount) override;
    reader::WireStatus WireActivate(std::vector<uint8_t>& ats) override { return card_->Rats(ats); }
    reader::WireStatus WireExchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) override {
        return card_->Exchange(apdu, response);
    }
    reader::WireStatus WireDeselect() override { return card_->Deselect(); }
    ReaderStatus WireField(bool on) override;

    reader::Capabilities WireCapabilities() const override { return kSimulatorCapabilities; }
    ReaderStatus WireFirmware(std::string& text) override;
    ReaderStatus WireBeep(int32_t durationMs) override;
    ReaderStatus WireBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) override;
    ReaderStatus WireLed(bool on, int32_t value) override;
    ReaderStatus WireEepromRead(uint16_t address, std::span<uint8_t> out) override;
    ReaderStatus WireEepromWrite(uint16_t address, std::span<const uint8_t> data) override;

    std::unique_ptr<Card> card_;
    reader::CardFacts facts_;
    std::chrono::milliseconds latency_;
    LedState led_;
    BuzzerState buzzer_;
    Eeprom eeprom_;
};

}  // namespace sim
