// What makes one model of contactless PC/SC reader differ from another, as
// far as its makers' manuals, libccid's reader descriptions and libnfc's
// drivers document it: the names pcscd lists, the ATR it builds, which
// storage-card commands it takes in which form, and the status word it gives
// for each kind of failure. The firmware (reader_firmware.h) plays whichever
// profile it is given; a profile holds data only, so that the fixture and
// the tests read the same table.
//
// Escape (SCardControl) never reaches a reader behind vpcd, so the functions
// a reader offers only through escape are absent from every profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vreader {

// GET DATA FF CA 01 00.
enum class HistoricalData : uint8_t {
    HistoricalBytes,  // the ATS's historical bytes
    WholeAts,         // the whole ATS, TL included
    Refused,          // the profile's "not supported" word, whatever the card
};

// What LOAD KEYS' P2 and GENERAL AUTHENTICATE's last byte name.
enum class KeyAddressing : uint8_t {
    VolatileSlot,    // FF 82 00 KN: slot KN (00 or 01); KN again in the authentication
    KeyType,         // FF 82 00 KT: P2 is the key type 60/61; the authentication's KN is 01
    NonVolatileSlot, // FF 82 20 KN: the non-volatile key structure, slot 00 only
};

// How READ BINARY sizes its answer.
enum class ReadSize : uint8_t {
    AsLe,         // 16 bytes cut to Le, 62 82 when Le asks for more
    Native,       // always the card's unit (Classic 16, Ultralight 4) whatever Le says
    SeveralUnits, // Le a multiple of 16 (Classic: consecutive blocks) or of 4 (Ultralight, at most 16)
};

// The value-block commands.
enum class ValueCommands : uint8_t {
    None,
    VendorMsbFirst,     // FF D7 00 BB 05 op V3..V0 (op 00 store, 01 increment, 02 decrement)
    VendorWithRestore,  // the above, FF D7 00 SRC 02 03 DST (restore) and FF B1 (read value)
    OldLsbFirst,        // FF F0 00 BB 06 op BB V0..V3 (op C0 decrement, C1 increment)
    SplitLsbFirst,      // FF D4 00 BB 04 V0..V3 increment, FF D8 decrement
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
    uint16_t authenticateForm;   // FF 88 on a reader that answers it with a fixed word (0: taken)
};

struct ReaderProfile {
    std::string name;     // --profile NAME
    std::string summary;  // one line for --help and the man page
    // pcscd's FRIENDLYNAME of each of the device's readers, the contactless
    // one first; the virtual reader serves the first, the others stay empty.
    std::vector<std::string> readers;

    bool unknownCardNamesSak = false;  // storage-card ATR of a card it cannot name: C0 C1 = FF SAK
    HistoricalData historicalData = HistoricalData::HistoricalBytes;
    bool cardDataItems = false;  // FF CA 02 00 01 SAK, FF CA 03 00 02 ATQA, FF CA 11 00 00 whole ATS
    KeyAddressing keys = KeyAddressing::VolatileSlot;
    bool authenticateObsolete = true;  // FF 88 00 BB KT KN
    ReadSize readSize = ReadSize::AsLe;
    ValueCommands value = ValueCommands::None;
    bool ledCommand = false;           // FF 00 40 P2 04 T1 T2 N LB → 90 LL
    bool ledAndBuzzerFf70 = false;     // FF 70 09 6E 03 61 id mode / 04 60 02 ms ms → 90 00
    std::string firmwareText;          // FF 00 48 00 00 → the text, no status word; empty: refused
    DirectTransmit direct = DirectTransmit::None;
    uint8_t pn532FirmwareRevision = 0x06;  // GetFirmwareVersion's Rev: the PN532's firmware 1.Rev
    // The chip's error frame (7F) becomes 63 7F, its silence 63 01, instead
    // of passing through as data with 90 00.
    bool chipErrorsAsStatusWords = false;
    bool passThrough = false;             // FF FE 00 00 Lc APDU → the card's answer
    StatusWords sw{};
};

// Every profile, the default ("telvorin") first.
const std::vector<ReaderProfile>& ReaderProfiles();
const ReaderProfile& DefaultProfile();
// The profile of that name.
std::optional<ReaderProfile> FindProfile(std::string_view name);
// The default profile with the vendor set taken out (--no-vendor): the
// PC/SC storage-card commands only, everything else 6D 00.
ReaderProfile WithoutVendorSet(ReaderProfile profile);

}  // namespace vreader
