// SPDX-License-Identifier: Apache-2.0
// Reader profiles: what a documented PC/SC contactless reader does with the
// storage-card commands, as a value. The virtual reader answers by it
// (telvorin-vreader --profile NAME); the library's tests check their
// expectations against it. Every fact comes from the reader's maker's
// manual, the CCID driver's reader list or a cited trace; a fact read in a
// sibling model's manual is marked in `family`; a fact the sources do not
// give is left empty (std::nullopt), never made up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "reader/pcsc_storage/contactless_atr.h"
#include "reader/pcsc_storage/storage_apdu.h"

namespace pcsc_storage {

// One reader pcscd lists for the device, as it names it (the name of the
// CCID driver's list, the USB interface string in brackets, then reader
// index and slot). Serial numbers, which pcscd adds when the device has
// one, are left out: none is documented.
struct ReaderSlot {
    std::string_view name;
    bool contactless = true;
};

// LOAD KEYS' P2 and GENERAL AUTHENTICATE's key number.
enum class KeyAddressing : uint8_t {
    Slot,     // P2 = the reader's key slot, AUTHENTICATE names the same slot
    KeyType,  // P2 = the key type (60/61), AUTHENTICATE's key number is 01
};

// GET DATA P1=01 on an ISO/IEC 14443-4 card.
enum class HistoricalGetData : uint8_t {
    HistoricalBytes,  // the ATS's historical bytes
    WholeAts,         // the whole ATS, TL first
    Refused,          // the profile's `unsupported` word
};

// FF 00 48 00 00.
enum class FirmwareAnswer : uint8_t {
    Refused,                // the profile's vendor refusal
    TextWithoutStatusWord,  // the text alone, no SW1 SW2
};

// FF 00 00 00 Lc D4 ...
enum class DirectTransmitAnswer : uint8_t {
    Refused,            // no PN53x behind it: the vendor refusal (never a D5 answer)
    Pn53x,              // D5 ... 90 00
    Pn53xGetResponse,   // 61 LEN, then FF C0 00 00 LEN gives D5 ... 90 00
};

// Status words for each kind of failure; nothing where the sources give
// none (the virtual reader then answers as its generic reader does, and a
// profile-aware test must not count on the word).
struct FailureWords {
    std::optional<uint16_t> authenticationFailed;  // GENERAL AUTHENTICATE refused by the card
    std::optional<uint16_t> notAuthenticated;      // READ/UPDATE BINARY with no authentication for the block
    std::optional<uint16_t> accessDenied;          // READ/UPDATE BINARY the access bits forbid
    std::optional<uint16_t> notValueBlock;         // a value command on a block that holds no value
    std::optional<uint16_t> keyNumber;             // LOAD KEYS P2 (or AUTHENTICATE key number) not taken
    std::optional<uint16_t> unsupported;           // a storage-card command or P1 the reader lacks
    std::optional<uint16_t> vendorRefusal;         // FF 00 .. when the reader lacks the function
};

struct ReaderProfile {
    std::string_view name;     // --profile NAME
    std::string_view summary;  // one line for --help and the man page
    std::span<const ReaderSlot> slots;
    bool t0 = false;
    bool t1 = true;

    // ATRs: the storage-card form for Classic 1K/4K/Mini and Ultralight; an
    // unknown storage card is named FF <SAK> where `unknownCardAsSak`.
    bool unknownCardAsSak = false;
    // The card name of an Ultralight C: 00 3A where the reader follows the
    // PC/SC card names, 00 03 where it is known to name it as the plain
    // Ultralight (its chip sees the same ATQA and SAK). NTAG21x and
    // Ultralight EV1 are 00 03 on every profile: no reader here is
    // documented with another name for them.
    uint16_t ultralightCName = kCardUltralightC;
    std::optional<HistoricalGetData> historicalGetData;
    bool getDataSakAtqa = false;  // FF CA 02 00 01 (SAK), FF CA 03 00 02 (ATQA)

    KeyAddressing keyAddressing = KeyAddressing::Slot;
    uint8_t keySlots = 2;              // volatile slots 00.. when keyAddressing is Slot
    bool volatileKeys = true;          // LOAD KEYS P1 00 taken
    bool nonVolatileKeys = false;      // LOAD KEYS P1 20 taken
    uint8_t authenticateKeyNumber = 0; // with KeyType addressing: the key number AUTHENTICATE wants
    bool generalAuthenticate = true;   // FF 86
    bool obsoleteAuthenticate = false; // FF 88
    std::optional<uint16_t> obsoleteAuthenticateRefusal;  // its answer where the reader refuses it

    // READ BINARY: bytes of an Ultralight read (0: as Le asks, up to 16;
    // 4: one page whatever Le), and whether a Classic read ignores Le.
    uint8_t ultralightReadBytes = 0;
    bool readIgnoresLe = false;

    ValueForm value = ValueForm::None;
    F0Codes f0Codes{0xC1, 0xC0};
    bool envelopeIncrementDecrement = false;  // FF C2 00 03 too

    FirmwareAnswer firmware = FirmwareAnswer::Refused;
    std::string_view firmwareText;
    DirectTransmitAnswer directTransmit = DirectTransmitAnswer::Refused;
    // GetFirmwareVersion's IC Ver Rev Support, where a PN53x answers.
    std::optional<std::array<uint8_t, 4>> pn53xFirmware;
    bool ledBuzzer = false;  // FF 00 40 P2 04 T1 T2 N LB → 90 LL

    // SCardGetAttrib(SCARD_ATTR_VENDOR_IFD_VERSION): the USB bcdDevice (BCD).
    std::optional<uint16_t> bcdDevice;
    // The reader's pseudo-APDUs also go through the escape channel
    // (SCardControl, kEscapeControlCode) on a direct connection, with no
    // card, when the driver allows escape.
    bool pseudoApdusByEscape = false;

    FailureWords failures;
    std::string_view family;   // facts read in a sibling model's manual
    std::string_view missing;  // facts the sources do not give
};

// Every profile, the generic ones first.
std::span<const ReaderProfile> ReaderProfiles();
// The profile of that name, or nullptr.
const ReaderProfile* FindReaderProfile(std::string_view name);

}  // namespace pcsc_storage
