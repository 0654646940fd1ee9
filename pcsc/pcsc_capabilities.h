// SPDX-License-Identifier: Apache-2.0
// What the PC/SC library offers before it knows the reader. The firmware
// text falls back to the reader's attributes, so every reader answers it.
// Buzzer and LED are the vendor's pseudo-APDUs or escape, which only some
// readers take; no reader's EEPROM is reached. A value command exists on
// the readers whose command set is found at connection (PcscReader then
// declares yes or no). A value of its own, so that tools which only name the
// library (telvorin-run --capabilities) read the declaration the core checks.
#pragma once

#include "reader/capabilities.h"

namespace pcsc {

inline constexpr reader::Capabilities kPcscCapabilitiesBeforeConnecting{
    .firmwareVersion = reader::Offer::kYes,
    .beep = reader::Offer::kByReader,
    .led = reader::Offer::kByReader,
    .eeprom = reader::Offer::kNo,
    .valueStep = reader::Offer::kByReader,
};

}  // namespace pcsc
