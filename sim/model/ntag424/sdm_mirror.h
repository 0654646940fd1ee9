// SPDX-License-Identifier: Apache-2.0
// Secure Dynamic Messaging: the NDEF file as an unauthenticated read sees
// it, the mirrors written over the static bytes in upper-case ASCII hex —
// UID and read counter in plain, or the encrypted PICCData; the encrypted
// file data; then the SDMMAC over the finished bytes from SDMMACInputOffset.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/model/ntag424/crypto.h"
#include "sim/model/ntag424/file_settings.h"

namespace sim::ntag424 {

// readCtr: the counter of this read run (already stepped); padding: the
// run's random bytes for the encrypted PICCData.
Bytes MirrorSdm(std::span<const uint8_t> file, const SdmSettings& sdm, std::span<const uint8_t> uid,
                uint32_t readCtr, std::span<const Key, kKeys> keys, std::span<const uint8_t> padding);

}  // namespace sim::ntag424
