// SPDX-License-Identifier: Apache-2.0
// The library's one setting: which libnfc device to drive.
#pragma once

#include <string>

namespace nfc_reader {

// BRISKOLT_NFC_DEVICE, a libnfc connection string such as
// "pn532_uart:/dev/ttyUSB0"; empty (unset or empty) for libnfc's default
// device. Read by this library only.
std::string DeviceFromEnvironment();

}  // namespace nfc_reader
