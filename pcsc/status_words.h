// SPDX-License-Identifier: Apache-2.0
// What a reader's status word means for the command that got it. The same
// word means different things after different commands (69 82 is "not
// authenticated" after a read but "key not supported" after LOAD KEYS, and
// one vendor answers 63 00 to every failure), so the decoding takes the kind
// of command; where only the card's state can tell (63 00 after a read),
// the caller decides (CardRefusal).
#pragma once

#include <cstdint>

#include "reader/pcsc_storage/status_words.h"
#include "reader/reader_library.h"
#include "pcsc/transport.h"

namespace pcsc {

enum class CommandKind {
    LoadKeys,
    Authenticate,
    Read,
    Write,
    VendorValue,  // FF D7, FF D4/D8, FF C2: the card refused the value step
    GetData,
    Vendor,       // the reader's own pseudo-APDUs (FF 00 40, FF 00 48)
    Other,
};

using pcsc_storage::kSwOk;
inline constexpr uint16_t kSwShortData = pcsc_storage::kSwShorterThanLe;

// The reader status for a status word; BRISKOLT_OK only for 90 00.
ReaderStatus DecodeStatusWord(uint16_t sw, CommandKind kind);

// Whether a READ or UPDATE BINARY's word is a card failure that names no
// cause (63 00 on the vendors that answer it to everything, 64 00 a card
// that fell silent): the card's state then tells the status.
bool IsUnexplainedCardFailure(uint16_t sw);

// The reader status for a failed PC/SC call.
ReaderStatus StatusForPcscResult(PcscResult result);

}  // namespace pcsc
