// What a reader's status word means for the command that got it. The same
// word means different things after different commands (69 82 is "not
// authenticated" after a read but "key not supported" after LOAD KEYS), so
// the decoding takes the kind of command.
#pragma once

#include <cstdint>

#include "reader/reader_library.h"
#include "pcsc/transport.h"

namespace pcsc {

enum class CommandKind {
    LoadKeys,
    Authenticate,
    Read,
    Write,
    VendorValue,  // FF D7 and FF B1: the vendor answers 63 00 to every refusal
    Other,
};

inline constexpr uint16_t kSwOk = 0x9000;
inline constexpr uint16_t kSwShortData = 0x6282;  // fewer bytes than Le asked; they follow anyway

// The reader status for a status word; BRISKOLT_OK only for 90 00.
ReaderStatus DecodeStatusWord(uint16_t sw, CommandKind kind);

// The reader status for a failed PC/SC call.
ReaderStatus StatusForPcscResult(PcscResult result);

}  // namespace pcsc
