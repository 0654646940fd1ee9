// SPDX-License-Identifier: Apache-2.0
// The PN53x host protocol as NXP's PN532 user manual gives it: the frame
// identifiers, the command codes, the status (error) codes of the answers,
// and the CIU registers and bits a host uses around raw frames. One place
// for what the PC/SC library's direct-transmit path and the virtual reader's
// chip both speak.
#pragma once

#include <cstdint>

namespace pn53x {

// Frame identifiers: host to chip, chip to host; the chip's error frame
// (a syntax error: a command it does not take, or malformed parameters).
inline constexpr uint8_t kHostFrame = 0xD4;
inline constexpr uint8_t kChipFrame = 0xD5;
inline constexpr uint8_t kErrorFrame = 0x7F;

// An answer's code is the command's plus one.
constexpr uint8_t AnswerCode(uint8_t command) { return static_cast<uint8_t>(command + 1); }

enum Command : uint8_t {
    kDiagnose = 0x00,
    kGetFirmwareVersion = 0x02,
    kGetGeneralStatus = 0x04,
    kReadRegister = 0x06,
    kWriteRegister = 0x08,
    kReadGpio = 0x0C,
    kWriteGpio = 0x0E,
    kSetSerialBaudRate = 0x10,
    kSetParameters = 0x12,
    kSamConfiguration = 0x14,
    kPowerDown = 0x16,
    kRfConfiguration = 0x32,
    kRfRegulationTest = 0x58,
    kInJumpForDep = 0x56,
    kInJumpForPsl = 0x46,
    kInListPassiveTarget = 0x4A,
    kInAtr = 0x50,
    kInPsl = 0x4E,
    kInDataExchange = 0x40,
    kInCommunicateThru = 0x42,
    kInDeselect = 0x44,
    kInRelease = 0x52,
    kInSelect = 0x54,
    kInAutoPoll = 0x60,
    kTgGetData = 0x86,
    kTgGetInitiatorCommand = 0x88,
    kTgGetTargetStatus = 0x8A,
    kTgInitAsTarget = 0x8C,
    kTgSetData = 0x8E,
    kTgResponseToInitiator = 0x90,
    kTgSetGeneralBytes = 0x92,
    kTgSetMetaData = 0x94,
};

// The status byte of an answer: bits 5-0 the error code, bit 6 "more
// information" (chaining), bit 7 NAD present.
inline constexpr uint8_t kStatusErrorMask = 0x3F;
constexpr uint8_t ErrorCode(uint8_t status) { return static_cast<uint8_t>(status & kStatusErrorMask); }

enum Status : uint8_t {
    kOk = 0x00,
    kTimeout = 0x01,  // the target did not answer
    kCrcError = 0x02,
    kParityError = 0x03,
    kAnticollisionBitCount = 0x04,  // erroneous bit count during anticollision or select
    kFramingError = 0x05,
    kBitCollision = 0x06,
    kBufferTooSmall = 0x07,
    kRfBufferOverflow = 0x09,
    kRfFieldNotOn = 0x0A,
    kRfProtocolError = 0x0B,
    kTemperatureError = 0x0D,
    kInternalBufferOverflow = 0x0E,
    kInvalidParameter = 0x10,
    kDepUnsupportedCommand = 0x12,
    kDepDataFormat = 0x13,
    kMifareAuthenticationError = 0x14,  // also a MIFARE card's NAK
    kUidCheckByteWrong = 0x23,
    kDepInvalidState = 0x25,
    kOperationNotAllowed = 0x26,
    kCommandNotAcceptable = 0x27,  // not in this context, e.g. no such target
    kTargetReleased = 0x29,
    kCardIdMismatch = 0x2A,
    kCardDisappeared = 0x2B,
    kNfcid3Mismatch = 0x2C,
    kOverCurrent = 0x2D,
    kNadMissing = 0x2E,
};

// Diagnose's tests (NumTst).
enum DiagnoseTest : uint8_t {
    kCommunicationLineTest = 0x00,  // echoes NumTst and its data
    kRomTest = 0x01,                // answers 00 (OK) or FF
    kRamTest = 0x02,
    kPollingTest = 0x04,       // FeliCa polling at 212/424 kbit/s: the number of failures of 128
    kEchoBackTest = 0x05,      // the chip becomes a target echoing frames; no answer to the host
    kAttentionRequest = 0x06,  // ISO/IEC 14443-4 (or DEP) target presence: a status byte
    kSelfAntennaTest = 0x07,   // 00 when the antenna is fine
};

// RFConfiguration's items.
enum RfItem : uint8_t {
    kRfField = 0x01,            // bit 0 field on, bit 1 automatic RF collision avoidance
    kRfTimings = 0x02,          // RFU, ATR_RES timeout, retry timeout
    kRfMaxRtyCom = 0x04,        // retries of InDataExchange/InCommunicateThru
    kRfMaxRetries = 0x05,       // MxRtyATR, MxRtyPSL, MxRtyPassiveActivation (FF: for ever)
    kRfAnalogTypeA106 = 0x0A,   // 11 analog settings
    kRfAnalog212424 = 0x0B,     // 8 settings
    kRfAnalogTypeB = 0x0C,      // 3 settings
    kRfAnalogIso14443_4 = 0x0D, // 9 settings
};

// SetParameters' flags.
inline constexpr uint8_t kParamAutomaticRats = 0x10;

// InListPassiveTarget's BrTy.
enum BaudModulation : uint8_t {
    kTypeA106 = 0x00,
    kFelica212 = 0x01,
    kFelica424 = 0x02,
    kTypeB106 = 0x03,
    kJewel106 = 0x04,
};

// InAutoPoll's target types (those of a type A card).
enum PollType : uint8_t {
    kPollGenericPassive106 = 0x00,  // ISO/IEC 14443-4A, MIFARE or DEP
    kPollMifare = 0x10,
    kPollIso14443_4A = 0x20,
};

// CIU registers (the contactless interface unit's, addressed 63xx).
enum Register : uint16_t {
    kRegTxMode = 0x6302,     // bit 7 TxCRCEn
    kRegRxMode = 0x6303,     // bit 7 RxCRCEn
    kRegTxControl = 0x6304,  // bits 1-0 antenna drivers (the field)
    kRegTxAuto = 0x6305,
    kRegManualRcv = 0x630D,  // bit 4 ParityDisable
    kRegStatus2 = 0x6338,    // bit 3 MFCrypto1On
    kRegControl = 0x633C,    // bit 4 Initiator; bits 2-0 RxLastBits
    kRegBitFraming = 0x633D, // bits 6-4 RxAlign; bits 2-0 TxLastBits
    kRegColl = 0x633E,
};

inline constexpr uint8_t kCrcEnable = 0x80;     // TxMode, RxMode
inline constexpr uint8_t kParityDisable = 0x10; // ManualRCV
inline constexpr uint8_t kCrypto1On = 0x08;     // Status2
inline constexpr uint8_t kLastBitsMask = 0x07;  // Control RxLastBits, BitFraming TxLastBits
inline constexpr uint8_t kInitiator = 0x10;     // Control

}  // namespace pn53x
