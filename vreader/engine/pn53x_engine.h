// SPDX-License-Identifier: Apache-2.0
// The PN53x command engine: what the reader's PN532 answers to one host
// command frame body (D4 CMD data...), over the one card in its field, as
// NXP's PN532 user manual specifies each command. Transports (USB CCID
// direct transmit, a serial line) only carry frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "reader/pn53x/answers.h"
#include "reader/pn53x/pn53x.h"
#include "sim/model/card.h"
#include "vreader/engine/card_air.h"
#include "vreader/engine/ciu_registers.h"

namespace vreader {

using Bytes = std::vector<uint8_t>;

class Pn53xEngine {
public:
    // The chip's firmware: IC 32 (PN532), version 1.6, supports type A, B and ISO 18092.
    static constexpr uint8_t kFirmware[] = {0x32, 0x01, 0x06, 0x07};

    // card may be null (an empty field); it must outlive the engine. The
    // field starts on.
    explicit Pn53xEngine(sim::Card* card);

    // One frame body from the host; the answer body (D5 CMD+1 ...), {7F}
    // (the chip's error frame) for a command it does not take or malformed
    // parameters, or empty when the chip does not answer at all (Diagnose's
    // echo back test).
    Bytes Handle(std::span<const uint8_t> frame);

    bool FieldOn() const { return fieldOn_; }
    // Off: the card loses power and comes back idle when the field returns.
    void SetField(bool on);
    sim::Card* Card() const { return card_; }
    const CiuRegisters& Registers() const { return registers_; }

private:
    // D5 CMD+1 head tail; the error frame (a syntax error).
    static Bytes Answer(uint8_t command, std::initializer_list<uint8_t> head = {}, std::span<const uint8_t> tail = {});
    inline static const Bytes kSyntaxError{pn53x::kErrorFrame};

    // The one target the chip can hold (Tg 1) and what it knows of it.
    struct Target {
        bool iso14443_4 = false;  // activated with RATS
        bool deselected = false;
    };

    Bytes Diagnose(std::span<const uint8_t> args);
    Bytes GeneralStatus();
    Bytes RfConfiguration(std::span<const uint8_t> args);
    Bytes InListPassiveTarget(std::span<const uint8_t> args);
    Bytes InAutoPoll(std::span<const uint8_t> args);
    Bytes InDataExchange(std::span<const uint8_t> args);
    Bytes InCommunicateThru(std::span<const uint8_t> args);
    Bytes InDeselectOrRelease(uint8_t command, std::span<const uint8_t> args);
    Bytes InSelect(std::span<const uint8_t> args);

    // REQA (WUPA with wake) and the cascade levels, tried 1 + retries
    // times; with uid, the select goes to that UID without anticollision.
    // RATS follows for an ISO/IEC 14443-4 card when automatic RATS is on.
    // The target as InListPassiveTarget lists it (ATQA, SAK, UID [, ATS]).
    std::optional<pn53x::TypeATarget> Activate(std::span<const uint8_t> uid, bool wake, bool rats);
    std::optional<uint8_t> SelectCascade(std::span<const uint8_t> uid);
    // A command to a card at layer 3: the status byte, and data in out.
    uint8_t CardCommand(std::span<const uint8_t> command, Bytes& out);
    // Whether the field is on and holds a card.
    bool CardReachable() const { return fieldOn_ && card_ != nullptr && card_->InField(); }
    // The host cleared the Crypto1 flag while the card was authenticated:
    // its next frame reaches the card unciphered, and the card falls silent.
    void CheckCipher();
    int ActivationAttempts() const;

    sim::Card* card_;
    CardAir air_;
    CiuRegisters registers_;
    bool fieldOn_ = true;
    uint8_t parameters_ = pn53x::kParamAutomaticRats;  // SetParameters flags
    uint8_t maxRtyPassiveActivation_ = 0xFF;          // RFConfiguration item 5
    uint8_t lastError_ = pn53x::kOk;                  // GetGeneralStatus's Err
    bool cipherLost_ = false;  // see CheckCipher
    std::optional<Target> target_;
};

}  // namespace vreader
