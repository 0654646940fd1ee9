// SPDX-License-Identifier: Apache-2.0
// The 25 operations of the reader library, each handed to the process-wide
// libnfc reader, made at first use. The reader serialises calls itself (its
// device link runs one call at a time).
#include "reader/exported_reader.h"
#include "nfc/nfc_config.h"
#include "nfc/nfc_reader.h"

namespace {

nfc_reader::NfcReader& TheReader() {
    static nfc_reader::NfcReader reader(nfc_reader::DeviceFromEnvironment());
    return reader;
}

}  // namespace

BRISKOLT_EXPORT_READER_API(TheReader())
