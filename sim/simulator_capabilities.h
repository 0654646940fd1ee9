// SPDX-License-Identifier: Apache-2.0
// What the simulated reader offers: every function of the vendor's reader.
// A value of its own, so that tools which only name the library (telvorin-run
// --capabilities) read the same declaration the reader core checks.
#pragma once

#include "reader/capabilities.h"

namespace sim {

inline constexpr reader::Capabilities kSimulatorCapabilities{
    .firmwareVersion = reader::Offer::kYes,
    .beep = reader::Offer::kYes,
    .led = reader::Offer::kYes,
    .eeprom = reader::Offer::kYes,
    .valueStep = reader::Offer::kYes,
};

}  // namespace sim
