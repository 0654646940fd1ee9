// The firmware of a PN53x-based USB PC/SC reader, as the host sees it: one
// command APDU in, one response out. Class FF is the reader's own (the PC/SC
// pseudo-APDUs for storage cards, and optionally the common vendor set);
// anything else goes to the card's ISO/IEC 14443-4 application. The card
// is the simulator's model; the PN53x engine drives the same card and field.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vreader/engine/apdu.h"
#include "vreader/engine/card_link.h"
#include "sim/model/card.h"
#include "vreader/engine/pn53x_engine.h"

namespace vreader {

class ReaderFirmware {
public:
    // The answer to the vendor firmware-version command (no status word).
    static constexpr std::string_view kFirmwareText = "Telvorin VR 1.0";
    static constexpr size_t kKeySlots = 2;  // volatile slots 00 and 01

    // vendorCommands false: the reader knows only the PC/SC commands, and
    // every vendor command answers 6D 00. card may be null (empty field).
    ReaderFirmware(std::unique_ptr<sim::Card> card, bool vendorCommands);

    // The ATR the reader reports for its card (empty with no card).
    std::vector<uint8_t> Atr() const;
    // The host powers the card slot down or up, or resets it: the field
    // goes off (the card loses power); on power-up the field comes back and
    // the reader selects the card, as it does when a card arrives.
    void PowerOff();
    void PowerOn();
    void Reset();

    Bytes Transmit(std::span<const uint8_t> apdu);

    sim::Card* Card() const { return card_.get(); }
    Pn53xEngine& Engine() { return engine_; }
    // Bit 0 red, bit 1 green, as the LED command last left them.
    uint8_t LedState() const { return led_; }

private:
    Bytes ReaderCommand(std::span<const uint8_t> bytes);
    Bytes GetData(const CommandApdu& apdu);
    Bytes LoadKeys(const CommandApdu& apdu);
    Bytes Authenticate(int32_t block, uint8_t keyType, uint8_t slot);
    Bytes ReadBinary(const CommandApdu& apdu);
    Bytes UpdateBinary(const CommandApdu& apdu);
    Bytes ValueCommand(const CommandApdu& apdu);
    Bytes ReadValue(const CommandApdu& apdu);
    Bytes VendorEscape(const CommandApdu& apdu);
    Bytes CardApdu(std::span<const uint8_t> apdu);
    // The field is on and holds a card.
    bool CardReachable() const { return card_ != nullptr && engine_.FieldOn(); }
    // Cards with no authentication: the reader selects the card again when
    // a raw command or an APDU session left it unselected.
    void SelectIfNeeded();

    std::unique_ptr<sim::Card> card_;
    CardLink link_{card_.get()};
    Pn53xEngine engine_;
    bool vendorCommands_;
    std::array<std::optional<std::array<uint8_t, 6>>, kKeySlots> keys_{};
    uint8_t led_ = 0;
};

}  // namespace vreader
