// SPDX-License-Identifier: Apache-2.0
// How the virtual reader plays one documented contactless PC/SC reader. The
// facts (names, ATR form, commands and their forms, documented status
// words) are the shared table reader/pcsc_storage/reader_profile.h, which
// the PC/SC library's tests read too; this adds what the virtual reader must
// answer where the sources are silent: a refusal word for every failure the
// documented table does not name, chosen per maker and listed in
// vreader/README.md. The firmware (reader_firmware.h) plays whichever
// profile it is given.
//
// Escape (SCardControl) never reaches a reader behind vpcd, so the functions
// a reader offers only through escape are absent from every profile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/pcsc_storage/contactless_atr.h"
#include "reader/pcsc_storage/storage_apdu.h"

namespace vreader {

// GET DATA FF CA 01 00.
enum class HistoricalData : uint8_t {
    HistoricalBytes,  // the ATS's historical bytes
    WholeAts,         // the whole ATS, TL included
    Refused,          // the profile's "not supported" word, whatever the card
};

// What LOAD KEYS' P2 and GENERAL AUTHENTICATE's last byte name.
enum class KeyAddressing : uint8_t {
    Slot,     // FF 82 KS KN: slot KN; KN again in the authentication
    KeyType,  // FF 82 KS KT: P2 is the key type 60/61; the authentication names authenticateKeyNumber
};

// How READ BINARY sizes its answer.
enum class ReadSize : uint8_t {
    AsLe,         // 16 bytes cut to Le, 62 82 when Le asks for more
    UpToSixteen,  // 16 bytes cut to Le; more than 16 is the wrong-length word
    Native,       // always the card's unit (Classic 16, Ultralight 4) whatever Le says
    SeveralUnits, // Le a multiple of 16 (Classic: consecutive blocks) or of 4 (Ultralight, at most 16)
};

// Direct transmit to the PN53x, FF 00 00 00 Lc D4 ...
enum class DirectTransmit : uint8_t {
    None,          // refused
    Answer,        // D5 ... 90 00
    GetResponse,   // 61 LEN, the answer then through FF C0 00 00 LEN (T=0 style)
};

// The status word the reader gives for each kind of failure.
struct StatusWords {
    uint16_t unknownInstruction;
    uint16_t wrongLength;
    uint16_t notSupported;       // a GET DATA item it does not give, an APDU to a card without an application
    uint16_t notThisCard;        // a command the card does not have (an Ultralight asked to authenticate)
    uint16_t noCard;             // the field is off or the card stays silent
    uint16_t authFailed;         // wrong key
    uint16_t notAuthenticated;
    uint16_t accessDenied;       // the access conditions forbid it
    uint16_t noSuchBlock;
    uint16_t authenticateBlock;  // an authentication naming a block the card does not have
    uint16_t protectedBlock;     // block 0, a locked page, access bits that contradict themselves
    uint16_t cardKey;            // LOAD KEYS with P1 bit 7 (a key for the card's own memory)
    uint16_t keyStructure;       // LOAD KEYS to another key structure it does not have (P1)
    uint16_t keyLength;          // LOAD KEYS with Lc other than 6
    uint16_t invalidKeyNumber;
    uint16_t keyNotLoaded;
    uint16_t invalidKeyType;
    uint16_t valueFailed;        // a value command the card refused
    uint16_t vendorRefusal;      // FF 00 40 / 48 / 00 where the reader lacks that function
    uint16_t authenticateForm;   // FF 88 on a reader that answers it with a fixed word (0: taken)
    // An authentication's every other failure (no card, no such block, a
    // card without Classic memory, another version byte); 0: the words above.
    uint16_t authenticateOther;
};

struct ReaderProfile {
    std::string name;     // --profile NAME
    std::string summary;  // one line for --help and the man page
    // pcscd's FRIENDLYNAME of each of the device's readers, the contactless
    // one first; the virtual reader serves the first, the others stay empty.
    std::vector<std::string> readers;

    bool unknownCardNamesSak = false;  // storage-card ATR of a card it cannot name: C0 C1 = FF SAK
    uint16_t ultralightCName = pcsc_storage::kCardUltralightC;  // 00 03 on readers that do not tell it apart
    HistoricalData historicalData = HistoricalData::HistoricalBytes;
    // GET DATA with an Le other than 00 or the item's length: 6C XX when
    // short, the item and 62 82 when long; otherwise the wrong-length word.
    bool getDataLeCorrected = false;
    bool cardDataItems = false;  // FF CA 02 00 01 SAK, FF CA 03 00 02 ATQA, FF CA 11 00 00 whole ATS
    KeyAddressing keys = KeyAddressing::Slot;
    uint8_t keySlots = 2;
    bool volatileKeys = true;        // LOAD KEYS P1 00
    bool nonVolatileKeys = false;    // LOAD KEYS P1 20
    uint8_t authenticateKeyNumber = 0x01;  // with KeyType addressing
    bool authenticateObsolete = true;  // FF 88 00 BB KT KN
    ReadSize readSize = ReadSize::AsLe;
    pcsc_storage::ValueForm value = pcsc_storage::ValueForm::None;
    pcsc_storage::F0Codes f0Codes{0xC1, 0xC0};
    bool envelopeIncrementDecrement = false;  // FF C2 00 03 as well
    bool restoreAndReadValue = false;         // FF D7 00 SRC 02 03 DST and FF B1 00 BB 04 (value MSB first)
    bool ledCommand = false;           // FF 00 40 P2 04 T1 T2 N LB → 90 LL
    std::string firmwareText;          // FF 00 48 00 00 → the text, no status word; empty: refused
    DirectTransmit direct = DirectTransmit::None;
    // GetFirmwareVersion's IC Ver Rev Support, where it differs from the engine's.
    std::optional<std::array<uint8_t, 4>> pn53xFirmware;
    // The chip's error frame (7F) becomes 63 7F, its silence 63 01, instead
    // of passing through as data with 90 00.
    bool chipErrorsAsStatusWords = false;
    bool passThrough = false;             // FF FE 00 00 Lc APDU → the card's answer
    StatusWords sw{};
};

// Every profile, in the shared table's order, the default ("vendor") first.
const std::vector<ReaderProfile>& ReaderProfiles();
const ReaderProfile& DefaultProfile();
// The profile of that name.
std::optional<ReaderProfile> FindProfile(std::string_view name);
// The default reader without its vendor set (--no-vendor): the "basic" profile.
const ReaderProfile& BasicProfile();

}  // namespace vreader
