// SPDX-License-Identifier: Apache-2.0
// What a PN532's answer must hold before libnfc 1.8 may read it. libnfc
// trusts the chip: it reads a status byte that was never sent, copies
// "received length - 1" bytes, aborts the process on a status byte with NAD
// or MI set, and copies a UID or ATS by the lengths the answer gives
// (nfc/README.md, "libnfc's faults"). The answer guard holds every answer of
// the chip to these rules and turns one that breaks them into the chip's
// error frame, which libnfc reads safely (NFC_EIO).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nfc_reader {

// Why the chip's answer body (D5 code data...) to the host's command body
// (D4 command parameters...) may not reach libnfc; empty when it may. An
// error frame (7F) always may.
std::string RefuseAnswer(std::span<const uint8_t> command, std::span<const uint8_t> answer);

}  // namespace nfc_reader
