// SPDX-License-Identifier: Apache-2.0
// What the libnfc library offers: a PN53x names its chip; libnfc reaches no
// buzzer, LED or EEPROM. A value of its own, so that tools which only name
// the library (telvorin-run --capabilities) read the declaration the reader
// core checks.
#pragma once

#include "reader/capabilities.h"

namespace nfc_reader {

inline constexpr reader::Capabilities kNfcCapabilities{
    .firmwareVersion = reader::Offer::kYes,
    .beep = reader::Offer::kNo,
    .led = reader::Offer::kNo,
    .eeprom = reader::Offer::kNo,
    .valueStep = reader::Offer::kYes,
};

}  // namespace nfc_reader
