// The simulated reader: its RF field, LED, buzzer and EEPROM, and the one card
// in its field. Each member function is one operation of the C interface,
// with the same arguments; the exported functions call them.
//
// Checks come in this order: null pointers and arguments that do not depend
// on the card (BAD_ARGUMENT and the like); the field (POWERED_DOWN); a card in
// the field (NO_CARD); what the card offers (NOT_SUPPORTED, NOT_ISO14443_4);
// the card's own argument ranges; its state (WRONG_STATE); authentication;
// read-only blocks and a trailer's new access bits (INVALID_ACCESS_BITS);
// access conditions; the content.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "sim/model/card.h"
#include "sim/model/eeprom.h"
#include "reader/reader_library.h"
#include "sim/model/sim_config.h"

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

class Simulator {
public:
    static constexpr const char* kFirmwareVersion = "Briskolt sim 1.0.0";

    // card may be null: an empty field. Each card exchange takes latency.
    explicit Simulator(std::unique_ptr<Card> card, std::chrono::milliseconds latency = {});
    explicit Simulator(const SimConfig& config);

    // The 25 operations.
#define BRISKOLT_SIM_OPERATION(name, params, args) ReaderStatus name params;
    BRISKOLT_OPERATIONS(BRISKOLT_SIM_OPERATION)
#undef BRISKOLT_SIM_OPERATION

    // What the reader holds, for tests.
    bool FieldOn() const { return fieldOn_; }
    const LedState& Led() const { return led_; }
    const BuzzerState& Buzzer() const { return buzzer_; }
    const Eeprom& EepromMemory() const { return eeprom_; }
    Card* CardInField() const { return card_.get(); }

private:
    // Field on (POWERED_DOWN otherwise), the exchange's latency, a card in
    // the field (NO_CARD otherwise).
    ReaderStatus BeginCardExchange();
    ReaderStatus Exchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response);
    ReaderStatus ValueCommand(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE],
                              ReaderStatus (Card::*command)(int32_t, int32_t));
    // Increment and decrement: the amount is a magnitude, so an operand with
    // bit 31 set is refused (BAD_ARGUMENT) before anything reaches the card.
    ReaderStatus AmountCommand(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE],
                               ReaderStatus (Card::*command)(int32_t, int32_t));

    std::unique_ptr<Card> card_;
    std::chrono::milliseconds latency_;
    bool fieldOn_ = true;
    LedState led_;
    BuzzerState buzzer_;
    Eeprom eeprom_;
};

}  // namespace sim
