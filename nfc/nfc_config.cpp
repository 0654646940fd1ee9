// SPDX-License-Identifier: Apache-2.0
#include "nfc/nfc_config.h"

#include <cstdlib>

namespace nfc_reader {

std::string DeviceFromEnvironment() {
    const char* value = std::getenv("BRISKOLT_NFC_DEVICE");
    return value == nullptr ? std::string{} : std::string{value};
}

}  // namespace nfc_reader
