// SPDX-License-Identifier: Apache-2.0
// libnfc's error codes as reader statuses, for failures that say nothing
// about the card (the card layer interprets the others where it knows what
// they mean).
#pragma once

#include "reader/reader_library.h"

namespace nfc_reader {

// NFC_EIO: DEVICE_LOST; a timeout or an aborted call: DEVICE_TIMEOUT; any
// other error: CHIP_ERROR. Never OK.
ReaderStatus DeviceFailure(int libnfcError);

// Failures after which the device is closed and opened again.
bool ClosesDevice(ReaderStatus status);

}  // namespace nfc_reader
