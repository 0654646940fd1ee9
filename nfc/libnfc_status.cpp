// SPDX-License-Identifier: Apache-2.0
#include "nfc/libnfc_status.h"

#include <nfc/nfc.h>

#include "reader/reader_status.h"

namespace nfc_reader {

ReaderStatus DeviceFailure(int libnfcError) {
    switch (libnfcError) {
        case NFC_EIO:
            return BRISKOLT_DEVICE_LOST;
        case NFC_ETIMEOUT:
        case NFC_EOPABORTED:
            return BRISKOLT_DEVICE_TIMEOUT;
        default:
            return BRISKOLT_CHIP_ERROR;
    }
}

bool ClosesDevice(ReaderStatus status) {
    return status == BRISKOLT_DEVICE_LOST || status == BRISKOLT_DEVICE_TIMEOUT;
}

}  // namespace nfc_reader
