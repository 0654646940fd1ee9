// SPDX-License-Identifier: Apache-2.0
// The storage-card APDUs a PC/SC contactless reader takes (class FF): the
// PC/SC standard's GET DATA, LOAD KEYS, AUTHENTICATE, READ and UPDATE
// BINARY, and the vendor pseudo-APDUs seen on real readers (value commands,
// direct transmit to a PN53x, GET RESPONSE, firmware text, LED and buzzer).
// Builders for the library that sends them, decoders for the virtual reader
// that answers them: one definition of every byte for both.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pcsc_storage {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kClass = 0xFF;

enum Instruction : uint8_t {
    kInsVendor = 0x00,             // FF 00 P1: direct transmit (P1 00), LED/buzzer (40), firmware (48)
    kInsLoadKeys = 0x82,
    kInsGeneralAuthenticate = 0x86,
    kInsAuthenticate = 0x88,       // the obsolete form
    kInsReadBinary = 0xB0,
    kInsGetResponse = 0xC0,
    kInsEnvelope = 0xC2,           // Manage Session / Transparent Exchange / Increment-Decrement
    kInsGetData = 0xCA,
    kInsValueIncrement = 0xD4,     // one vendor's increment, amount least significant first
    kInsUpdateBinary = 0xD6,
    kInsValue = 0xD7,              // another vendor's value command, amount most significant first
    kInsValueDecrement = 0xD8,     // the first vendor's decrement
    kInsValueOld = 0xF0,           // a third vendor's value command, amount least significant first
};

// FF 00 P1 00: what the vendor instruction does.
enum VendorFunction : uint8_t {
    kVendorDirectTransmit = 0x00,
    kVendorLedBuzzer = 0x40,
    kVendorFirmware = 0x48,
};

// GET DATA's P1.
enum GetDataItem : uint8_t {
    kGetDataUid = 0x00,
    kGetDataHistorical = 0x01,  // historical bytes, the whole ATS, or refused, as the reader goes
    kGetDataSak = 0x02,         // one vendor only
    kGetDataAtqa = 0x03,        // one vendor only
    kGetDataAts = 0x11,         // one vendor only
};

// LOAD KEYS' P1, the key structure.
inline constexpr uint8_t kKeyVolatile = 0x00;
inline constexpr uint8_t kKeyNonVolatile = 0x20;
// AUTHENTICATE's key types (the card's own AUTH codes).
inline constexpr uint8_t kKeyTypeA = 0x60;
inline constexpr uint8_t kKeyTypeB = 0x61;
// GENERAL AUTHENTICATE's data: version 01, then the block (2 bytes), key type, key number.
inline constexpr uint8_t kAuthenticateVersion = 0x01;

// The escape channel (SCardControl) on pcsc-lite: SCARD_CTL_CODE(1).
inline constexpr uint32_t kEscapeControlCode = 0x42000001;

// A short command APDU taken apart: CLA INS P1 P2 [Lc data] [Le].
struct Command {
    uint8_t cla = 0;
    uint8_t ins = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    Bytes data;
    std::optional<uint16_t> le;  // 00 stands for 256
};

// Nothing when the bytes are no short APDU (cases 1 to 4).
std::optional<Command> ParseCommand(std::span<const uint8_t> apdu);

// A response taken apart: data, then SW1 SW2. Nothing when shorter than 2 bytes.
struct Response {
    Bytes data;
    uint16_t sw = 0;
};
std::optional<Response> SplitResponse(std::span<const uint8_t> response);
Bytes WithStatus(std::span<const uint8_t> data, uint16_t sw);

// Builders. Blocks and pages go in P1 P2 (most significant first).
Bytes GetData(uint8_t item, uint8_t le = 0x00);
Bytes LoadKeys(uint8_t structure, uint8_t slotOrType, std::span<const uint8_t, 6> key);
Bytes GeneralAuthenticate(uint16_t block, uint8_t keyType, uint8_t keyNumber);
Bytes Authenticate(uint8_t block, uint8_t keyType, uint8_t keyNumber);
Bytes ReadBinary(uint16_t block, uint8_t le);
Bytes UpdateBinary(uint16_t block, std::span<const uint8_t> data);
Bytes GetResponse(uint8_t length);
Bytes DirectTransmit(std::span<const uint8_t> frame);
Bytes FirmwareText();
Bytes LedBuzzer(uint8_t ledControl, uint8_t t1, uint8_t t2, uint8_t repeat, uint8_t buzzer);

// The value commands, in each of the forms readers take.
enum class ValueForm : uint8_t {
    None,
    D7MostSignificantFirst,     // FF D7 00 BB 05 op V3..V0 (op 00 store, 01 increment, 02 decrement)
    D4D8LeastSignificantFirst,  // FF D4 00 BB 04 V0..V3 increment, FF D8 decrement
    F0LeastSignificantFirst,    // FF F0 00 BB 06 op BB V0..V3 (the op codes contradict between manuals)
    EnvelopeIncrementDecrement, // FF C2 00 03 Lc A0/A1 09 80 01 BB 81 04 V0..V3 00
};
enum class ValueOp : uint8_t { Store, Increment, Decrement };
struct ValueCommand {
    ValueForm form = ValueForm::None;
    ValueOp op = ValueOp::Increment;
    uint8_t block = 0;
    uint32_t amount = 0;
};
// The D7 op byte; F0 has none here (its op codes are a reader's, see the profile).
inline constexpr uint8_t kD7Store = 0x00;
inline constexpr uint8_t kD7Increment = 0x01;
inline constexpr uint8_t kD7Decrement = 0x02;
// F0's op byte as the profile gives it: increment and decrement codes.
struct F0Codes {
    uint8_t increment;
    uint8_t decrement;
};
inline constexpr uint8_t kEnvelopeIncrementDecrement = 0x03;  // FF C2's P2
inline constexpr uint8_t kTagIncrement = 0xA0;
inline constexpr uint8_t kTagDecrement = 0xA1;
inline constexpr uint8_t kTagBlock = 0x80;
inline constexpr uint8_t kTagValue = 0x81;
inline constexpr uint8_t kTagStatus = 0xC0;  // C0 03 XX SW1 SW2 in an envelope's answer

// Nothing for a form or op the form cannot express (None, F0 store,
// D4D8 store, envelope store).
std::optional<Bytes> Value(const ValueCommand& value, F0Codes f0 = {0xC1, 0xC0});
// The command a value APDU carries, in whichever form; nothing when it is none.
std::optional<ValueCommand> DecodeValue(const Command& command, F0Codes f0 = {0xC1, 0xC0});

// FF C2 answers: the card's status word from the C0 03 XX SW1 SW2 object,
// or nothing when the answer carries none.
std::optional<uint16_t> EnvelopeStatus(std::span<const uint8_t> data);
Bytes EnvelopeAnswer(uint16_t cardSw);

// What an authentication asks, in either form. The obsolete FF 88 00 BB KT
// KN carries its two bytes with no Lc, so it is no short APDU: both forms
// are decoded from the bytes as sent.
struct AuthenticateRequest {
    uint16_t block = 0;
    uint8_t keyType = 0;
    uint8_t keyNumber = 0;
};
std::optional<AuthenticateRequest> DecodeAuthenticate(std::span<const uint8_t> apdu);

// FF 00 00 00 Lc frame: the frame to the PN53x, or nothing.
std::optional<Bytes> DecodeDirectTransmit(const Command& command);

}  // namespace pcsc_storage
