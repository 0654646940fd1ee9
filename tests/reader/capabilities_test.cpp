// SPDX-License-Identifier: Apache-2.0
// The capabilities as telvorin-run --capabilities reports them.
#include <gtest/gtest.h>

#include <string>

#include "reader/capabilities.h"

namespace {

using reader::Capabilities;
using reader::Offer;

TEST(Capabilities, Report) {
    const Capabilities pcsc{.firmwareVersion = Offer::kYes, .beep = Offer::kByReader, .led = Offer::kByReader,
                            .eeprom = Offer::kNo, .valueStep = Offer::kByReader};
    EXPECT_EQ(reader::CapabilitiesReport(pcsc),
              "  firmware version: yes\n"
              "  beep: on some readers (the library asks the reader)\n"
              "  LED: on some readers (the library asks the reader)\n"
              "  EEPROM: no\n"
              "  value increment and decrement: on some readers (the library asks the reader)\n");
}

}  // namespace
