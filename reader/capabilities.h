// SPDX-License-Identifier: Apache-2.0
// What a reader library offers beyond the card operations every library
// has: the reader's own functions and the MIFARE value step. Each wire
// declares it as a value (ReaderCore::WireCapabilities); the core answers
// NOT_SUPPORTED for what is not offered before asking the wire, and the
// optional export ReaderCapabilities (reader/optional_exports.h) writes it as
// text for tools such as `telvorin-run --capabilities`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reader {

enum class Offer : uint8_t {
    kNo,
    kYes,
    kByReader,  // only some readers have it: the library finds out when it asks the reader
};

struct Capabilities {
    Offer firmwareVersion = Offer::kNo;  // GetFirmwareVersion
    Offer beep = Offer::kNo;             // ReaderBeep, ReaderBeepRepeat
    Offer led = Offer::kNo;              // ReaderSetLed
    Offer eeprom = Offer::kNo;           // EepromRead, EepromWrite
    Offer valueStep = Offer::kNo;        // MifareIncrement, MifareDecrement
    bool operator==(const Capabilities&) const = default;
};

// "firmware-version=yes beep=by-reader led=by-reader eeprom=no value-step=yes"
std::string CapabilitiesText(const Capabilities& capabilities);
// The text back; nothing when one of these names is missing, given twice or
// has an unknown value. A name not listed here (a newer library's) is skipped.
std::optional<Capabilities> ParseCapabilities(std::string_view text);

// The capabilities one per line for people: "  beep: on some readers".
std::string CapabilitiesReport(const Capabilities& capabilities);

}  // namespace reader
