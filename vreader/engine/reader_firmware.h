// SPDX-License-Identifier: Apache-2.0
// The firmware of a USB PC/SC contactless reader, as the host sees it: one
// command APDU in, one response out. Class FF is the reader's own (the PC/SC
// pseudo-APDUs for storage cards, and the vendor commands its profile has);
// anything else goes to the card's ISO/IEC 14443-4 application. The card
// is the simulator's model; the PN53x engine drives the same card and field.
// The profile (reader_profile.h) says which commands, in which form, and
// which status word each failure gives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "reader/reader_status.h"
#include "vreader/engine/apdu.h"
#include "vreader/engine/card_link.h"
#include "sim/model/card.h"
#include "vreader/engine/pn53x_engine.h"
#include "vreader/engine/reader_profile.h"

namespace vreader {

class ReaderFirmware {
public:
    static constexpr size_t kKeySlots = 2;  // volatile slots 00 and 01 (or keys A and B)

    // card may be null (empty field).
    ReaderFirmware(std::unique_ptr<sim::Card> card, ReaderProfile profile);
    // The default profile; vendorCommands false: without its vendor set
    // (every vendor command answers 6D 00).
    ReaderFirmware(std::unique_ptr<sim::Card> card, bool vendorCommands);

    // The ATR the reader reports for its card (empty with no card).
    std::vector<uint8_t> Atr() const;
    // The card left the field (--leave-after-frames) under an ISO/IEC
    // 14443-4 exchange, whose answer is then empty: vpcd cannot carry a
    // failed transmit, so the session ends as when a card is taken out.
    bool CardVanished() const { return card_ != nullptr && !card_->InField(); }
    // The host powers the card slot down or up, or resets it: the field
    // goes off (the card loses power); on power-up the field comes back and
    // the reader selects the card, as it does when a card arrives.
    void PowerOff();
    void PowerOn();
    void Reset();

    Bytes Transmit(std::span<const uint8_t> apdu);

    sim::Card* Card() const { return card_.get(); }
    Pn53xEngine& Engine() { return engine_; }
    const ReaderProfile& Profile() const { return profile_; }
    // Bit 0 red, bit 1 green, as the LED command last left them.
    uint8_t LedState() const { return led_; }

private:
    Bytes ReaderCommand(std::span<const uint8_t> bytes);
    Bytes GetData(const CommandApdu& apdu);
    Bytes LoadKeys(const CommandApdu& apdu);
    Bytes Authenticate(int32_t block, uint8_t keyType, uint8_t keyNumber);
    Bytes ReadBinary(const CommandApdu& apdu);
    Bytes UpdateBinary(const CommandApdu& apdu);
    Bytes ValueCommand(std::span<const uint8_t> bytes, const CommandApdu& apdu);
    bool FormTaken(uint8_t ins) const;
    Bytes ReadValue(const CommandApdu& apdu);
    Bytes VendorEscape(const CommandApdu& apdu);
    Bytes ChipCommand(const CommandApdu& apdu);
    Bytes GetResponse(const CommandApdu& apdu);
    Bytes CardApdu(std::span<const uint8_t> apdu);
    // The profile's word for what the card made of a storage-card command.
    uint16_t CardStatusWord(ReaderStatus status) const;
    // The key a LOAD KEYS P2 or an authentication's KT and KN name, if any.
    std::optional<size_t> KeyIndex(uint8_t keyType, uint8_t keyNumber) const;
    // The field is on and holds a card.
    bool CardReachable() const { return card_ != nullptr && engine_.FieldOn(); }
    // Cards with no authentication: the reader selects the card again when
    // a raw command or an APDU session left it unselected.
    void SelectIfNeeded();

    std::unique_ptr<sim::Card> card_;
    CardLink link_{card_.get()};
    Pn53xEngine engine_;
    ReaderProfile profile_;
    Bytes pendingResponse_;  // direct transmit's answer, waiting for FF C0 (DirectTransmit::GetResponse)
    std::array<std::optional<std::array<uint8_t, 6>>, kKeySlots> keys_{};
    uint8_t led_ = 0;
};

}  // namespace vreader
