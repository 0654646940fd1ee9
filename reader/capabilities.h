// SPDX-License-Identifier: Apache-2.0
// What a reader library offers beyond the card operations every library
// has: the reader's own functions and the MIFARE value step. Each wire
// declares it as a value (ReaderCore::WireCapabilities); the core answers
// NOT_SUPPORTED for what is not offered before asking the wire. Each
// library's declaration is a constant of its own (sim/simulator_capabilities.h,
// pcsc/pcsc_capabilities.h, nfc/nfc_capabilities.h), which
// `telvorin-run --capabilities` prints.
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

// The capabilities one per line for people: "  beep: on some readers".
std::string CapabilitiesReport(const Capabilities& capabilities);

}  // namespace reader
