// SPDX-License-Identifier: Apache-2.0
// The capabilities' text, as a library's optional export writes it and
// telvorin-run reads it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reader/capabilities.h"

namespace {

using reader::Capabilities;
using reader::Offer;

TEST(Capabilities, TextReadsBack) {
    const Capabilities pcsc{.firmwareVersion = Offer::kYes, .beep = Offer::kByReader, .led = Offer::kByReader,
                            .eeprom = Offer::kNo, .valueStep = Offer::kByReader};
    const std::string text = reader::CapabilitiesText(pcsc);
    EXPECT_EQ(text, "firmware-version=yes beep=by-reader led=by-reader eeprom=no value-step=by-reader");
    EXPECT_EQ(reader::ParseCapabilities(text), pcsc);
    EXPECT_EQ(reader::CapabilitiesReport(pcsc),
              "  firmware version: yes\n"
              "  beep: on some readers (the library asks the reader)\n"
              "  LED: on some readers (the library asks the reader)\n"
              "  EEPROM: no\n"
              "  value increment and decrement: on some readers (the library asks the reader)\n");
}

TEST(Capabilities, TextsReadOrRefused) {
    const Capabilities allYes{Offer::kYes, Offer::kYes, Offer::kYes, Offer::kYes, Offer::kYes};
    struct Case {
        const char* text;
        std::optional<Capabilities> expected;
    };
    const Case cases[] = {
        {"value-step=yes eeprom=yes led=yes beep=yes firmware-version=yes", allYes},
        {"firmware-version=yes beep=yes led=yes eeprom=yes value-step=yes nfc-tags=yes", allYes},  // a newer name
        {"firmware-version=yes beep=yes led=yes eeprom=yes", std::nullopt},                           // one missing
        {"firmware-version=yes beep=yes led=yes eeprom=yes value-step=yes beep=no", std::nullopt},    // twice
        {"firmware-version=maybe beep=yes led=yes eeprom=yes value-step=yes", std::nullopt},
        {"firmware-version beep=yes led=yes eeprom=yes value-step=yes", std::nullopt},
        {"firmware-version=yes  beep=yes led=yes eeprom=yes value-step=yes", std::nullopt},  // an empty word
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader::ParseCapabilities(c.text), c.expected) << c.text;
    }
}

}  // namespace
