// SPDX-License-Identifier: Apache-2.0
// MIFARE DESFire (EV1) command codes, status codes, file types,
// communication modes and key-settings bits: the bytes on the wire, shared
// by the simulated card and anything that decodes its traffic.
#pragma once

#include <cstdint>

namespace card::desfire {

namespace cmd {
inline constexpr uint8_t kAuthenticateLegacy = 0x0A;
inline constexpr uint8_t kAuthenticateIso = 0x1A;
inline constexpr uint8_t kAuthenticateAes = 0xAA;
inline constexpr uint8_t kChangeKeySettings = 0x54;
inline constexpr uint8_t kGetKeySettings = 0x45;
inline constexpr uint8_t kChangeKey = 0xC4;
inline constexpr uint8_t kGetKeyVersion = 0x64;
inline constexpr uint8_t kCreateApplication = 0xCA;
inline constexpr uint8_t kDeleteApplication = 0xDA;
inline constexpr uint8_t kGetApplicationIds = 0x6A;
inline constexpr uint8_t kFreeMem = 0x6E;
inline constexpr uint8_t kGetDfNames = 0x6D;
inline constexpr uint8_t kSelectApplication = 0x5A;
inline constexpr uint8_t kFormatPicc = 0xFC;
inline constexpr uint8_t kGetVersion = 0x60;
inline constexpr uint8_t kGetCardUid = 0x51;
inline constexpr uint8_t kSetConfiguration = 0x5C;
inline constexpr uint8_t kGetFileIds = 0x6F;
inline constexpr uint8_t kGetIsoFileIds = 0x61;
inline constexpr uint8_t kGetFileSettings = 0xF5;
inline constexpr uint8_t kCreateStdDataFile = 0xCD;
inline constexpr uint8_t kCreateBackupDataFile = 0xCB;
inline constexpr uint8_t kCreateValueFile = 0xCC;
inline constexpr uint8_t kReadData = 0xBD;
inline constexpr uint8_t kWriteData = 0x3D;
inline constexpr uint8_t kGetValue = 0x6C;
inline constexpr uint8_t kCredit = 0x0C;
inline constexpr uint8_t kDebit = 0xDC;
inline constexpr uint8_t kLimitedCredit = 0x1C;
inline constexpr uint8_t kCommitTransaction = 0xC7;
inline constexpr uint8_t kAbortTransaction = 0xA7;
inline constexpr uint8_t kAdditionalFrame = 0xAF;
}  // namespace cmd

// A native command wrapped in an ISO/IEC 7816-4 APDU, 90 CMD 00 00 [Lc data] 00,
// is answered with its data and 91 STATUS.
inline constexpr uint8_t kWrappedClass = 0x90;
inline constexpr uint8_t kWrappedStatus = 0x91;

enum class Status : uint8_t {
    Ok = 0x00,
    NoChanges = 0x0C,
    OutOfEeprom = 0x0E,
    IllegalCommand = 0x1C,
    IntegrityError = 0x1E,
    NoSuchKey = 0x40,
    LengthError = 0x7E,
    PermissionDenied = 0x9D,
    ParameterError = 0x9E,
    ApplicationNotFound = 0xA0,
    ApplicationIntegrityError = 0xA1,
    AuthenticationError = 0xAE,
    AdditionalFrame = 0xAF,
    BoundaryError = 0xBE,
    PiccIntegrityError = 0xC1,
    CommandAborted = 0xCA,
    PiccDisabled = 0xCD,
    CountError = 0xCE,
    DuplicateError = 0xDE,
    EepromError = 0xEE,
    FileNotFound = 0xF0,
    FileIntegrityError = 0xF1,
};

enum class FileType : uint8_t { StandardData = 0x00, BackupData = 0x01, Value = 0x02, LinearRecord = 0x03, CyclicRecord = 0x04 };

// Communication settings of a file: bit 0 MAC, bits 0 and 1 enciphered.
enum class CommMode : uint8_t { Plain = 0x00, Maced = 0x01, Enciphered = 0x03 };

// Key settings (the first byte of GetKeySettings).
namespace keysettings {
inline constexpr uint8_t kMasterKeyChangeable = 0x01;
inline constexpr uint8_t kFreeDirectoryList = 0x02;  // GetFileIDs, GetApplicationIDs, ... without auth
inline constexpr uint8_t kFreeCreateDelete = 0x04;
inline constexpr uint8_t kConfigurationChangeable = 0x08;
// Application level, bits 7-4: the key that may change other keys
// (0-D a key number, E the key itself, F every key frozen).
inline constexpr uint8_t kChangeKeyShift = 4;
inline constexpr uint8_t kChangeKeySameKey = 0x0E;
inline constexpr uint8_t kChangeKeyFrozen = 0x0F;
}  // namespace keysettings

// The second key-settings byte of CreateApplication (and of GetKeySettings):
// the crypto of the application's keys, whether its files have ISO file
// IDs, and its number of keys.
namespace keysettings2 {
inline constexpr uint8_t kCryptoMask = 0xC0;
inline constexpr uint8_t kCrypto3K3Des = 0x40;
inline constexpr uint8_t kCryptoAes = 0x80;
inline constexpr uint8_t kIsoFileIds = 0x20;
inline constexpr uint8_t kKeyCountMask = 0x0F;
}  // namespace keysettings2

// Access rights nibbles: 0-D a key, E free access, F never.
inline constexpr uint8_t kAccessFree = 0x0E;
inline constexpr uint8_t kAccessNever = 0x0F;

inline constexpr int kMaxApplications = 28;
inline constexpr int kMaxKeysPerApplication = 14;
inline constexpr int kMaxFiles = 32;

// The DESFire application's AID for ISO SELECT (D2 76 00 00 85 01 00).
inline constexpr uint8_t kIsoDfName[] = {0xD2, 0x76, 0x00, 0x00, 0x85, 0x01, 0x00};

}  // namespace card::desfire
