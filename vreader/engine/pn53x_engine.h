// The PN53x command engine: what the reader's NFC chip answers to one host
// command frame body (D4 CMD data...), over the one card in its field.
// Transports (USB CCID direct transmit, a serial line) only carry frames.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "sim/model/card.h"

namespace vreader {

using Bytes = std::vector<uint8_t>;

class Pn53xEngine {
public:
    // Status byte of the chip's answers to card commands.
    static constexpr uint8_t kStatusOk = 0x00;
    static constexpr uint8_t kStatusTimeout = 0x01;  // no card, or the card stayed silent
    static constexpr uint8_t kStatusMifareError = 0x14;
    // The chip's firmware: IC 32 (PN532), version 1.6, supports type A, B and ISO 18092.
    static constexpr uint8_t kFirmware[] = {0x32, 0x01, 0x06, 0x07};
    // CIU registers the host uses around InCommunicateThru.
    static constexpr uint16_t kRegisterControl = 0x633C;     // RxLastBits: 0 = whole last byte
    static constexpr uint16_t kRegisterBitFraming = 0x633D;  // TxLastBits: 7 = short frame

    // card may be null (an empty field); it must outlive the engine. The
    // field starts on.
    explicit Pn53xEngine(sim::Card* card);

    // One frame body from the host; the answer body (D5 CMD+1 ...), or {7F}
    // (the chip's error frame) for a command it does not take.
    Bytes Handle(std::span<const uint8_t> frame);

    bool FieldOn() const { return fieldOn_; }
    // Off: the card loses power and comes back idle when the field returns.
    void SetField(bool on);
    sim::Card* Card() const { return card_; }

private:
    Bytes InListPassiveTarget(std::span<const uint8_t> args);
    Bytes InDataExchange(std::span<const uint8_t> args);
    Bytes InCommunicateThru(std::span<const uint8_t> args);
    // A MIFARE command to a card at layer 3: the status byte, and data in out.
    uint8_t MifareCommand(std::span<const uint8_t> command, Bytes& out);
    // Whether the field is on and holds a card.
    bool CardReachable() const { return fieldOn_ && card_ != nullptr; }
    uint8_t ReadRegister(uint16_t address) const;

    sim::Card* card_;
    bool fieldOn_ = true;
    bool autoRats_ = true;  // SetParameters fAutomaticRATS
    std::map<uint16_t, uint8_t> registers_;
};

}  // namespace vreader
