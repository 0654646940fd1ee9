// SPDX-License-Identifier: Apache-2.0
#include "reader/capabilities.h"

#include <array>

namespace reader {

namespace {

struct Entry {
    std::string_view label;
    Offer Capabilities::*offer;
};

constexpr std::array kEntries{
    Entry{"firmware version", &Capabilities::firmwareVersion},
    Entry{"beep", &Capabilities::beep},
    Entry{"LED", &Capabilities::led},
    Entry{"EEPROM", &Capabilities::eeprom},
    Entry{"value increment and decrement", &Capabilities::valueStep},
};

constexpr std::array<std::string_view, 3> kOfferLabels{"no", "yes", "on some readers (the library asks the reader)"};

}  // namespace

std::string CapabilitiesReport(const Capabilities& capabilities) {
    std::string report;
    for (const Entry& entry : kEntries) {
        report += "  ";
        report += entry.label;
        report += ": ";
        report += kOfferLabels[static_cast<std::size_t>(capabilities.*entry.offer)];
        report += '\n';
    }
    return report;
}

}  // namespace reader
