// SPDX-License-Identifier: Apache-2.0
#include "reader/capabilities.h"

#include <array>

namespace reader {

namespace {

struct Entry {
    std::string_view name;   // in the text
    std::string_view label;  // in the report
    Offer Capabilities::*offer;
};

constexpr std::array kEntries{
    Entry{"firmware-version", "firmware version", &Capabilities::firmwareVersion},
    Entry{"beep", "beep", &Capabilities::beep},
    Entry{"led", "LED", &Capabilities::led},
    Entry{"eeprom", "EEPROM", &Capabilities::eeprom},
    Entry{"value-step", "value increment and decrement", &Capabilities::valueStep},
};

constexpr std::array<std::string_view, 3> kOfferNames{"no", "yes", "by-reader"};
constexpr std::array<std::string_view, 3> kOfferLabels{"no", "yes", "on some readers (the library asks the reader)"};

std::string_view NameOf(Offer offer) { return kOfferNames[static_cast<std::size_t>(offer)]; }

std::optional<Offer> OfferNamed(std::string_view name) {
    for (std::size_t i = 0; i < kOfferNames.size(); ++i) {
        if (kOfferNames[i] == name) return static_cast<Offer>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string CapabilitiesText(const Capabilities& capabilities) {
    std::string text;
    for (const Entry& entry : kEntries) {
        if (!text.empty()) text += ' ';
        text += entry.name;
        text += '=';
        text += NameOf(capabilities.*entry.offer);
    }
    return text;
}

std::optional<Capabilities> ParseCapabilities(std::string_view text) {
    Capabilities capabilities;
    std::array<bool, kEntries.size()> seen{};
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::optional<Offer> offer = OfferNamed(word.substr(equals + 1));
        // A name this program does not know is one a newer library added: skipped.
        for (std::size_t i = 0; i < kEntries.size(); ++i) {
            if (kEntries[i].name != word.substr(0, equals)) continue;
            if (seen[i] || !offer) return std::nullopt;
            seen[i] = true;
            capabilities.*kEntries[i].offer = *offer;
        }
    }
    for (const bool s : seen) {
        if (!s) return std::nullopt;
    }
    return capabilities;
}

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
