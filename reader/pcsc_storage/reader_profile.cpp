// SPDX-License-Identifier: Apache-2.0
#include "reader/pcsc_storage/reader_profile.h"

#include <array>

#include "reader/pcsc_storage/status_words.h"

namespace pcsc_storage {
namespace {

constexpr std::array<ReaderSlot, 1> kVirtualSlots{{{"Telvorin Virtual PCD 00 00", true}}};
constexpr std::array<ReaderSlot, 1> kAcr122uSlots{{{"ACS ACR122U PICC Interface 00 00", true}}};
constexpr std::array<ReaderSlot, 1> kUtrustSlots{{{"Identiv uTrust 3700 F CL Reader [uTrust 3700 F CL Reader] 00 00", true}}};
constexpr std::array<ReaderSlot, 2> kAcr1252uSlots{{
    {"ACS ACR1252 Dual Reader [ACR1252 Dual Reader PICC] 00 00", true},
    {"ACS ACR1252 Dual Reader [ACR1252 Dual Reader SAM] 01 00", false},
}};
constexpr std::array<ReaderSlot, 1> kR502Slots{{{"Feitian R502 [R502 Contactless Reader] 00 00", true}}};
constexpr std::array<ReaderSlot, 2> kOmnikeySlots{{
    {"HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422CL Smartcard Reader] 00 00", true},
    {"HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422 Smartcard Reader] 01 00", false},
}};

// The one vendor family answers 63 00 to every card failure.
constexpr FailureWords kAcsFailures{kSwFailed, kSwFailed, kSwFailed, kSwFailed, kSwFailed, kSwFunctionNotSupported,
                                    std::nullopt};

ReaderProfile Vendor() {
    ReaderProfile p;
    p.name = "vendor";
    p.summary = "the virtual reader's own: PC/SC storage-card commands, the common vendor set and direct transmit to a PN53x";
    p.slots = kVirtualSlots;
    p.t0 = true;
    p.historicalGetData = HistoricalGetData::HistoricalBytes;
    p.value = ValueForm::D7MostSignificantFirst;
    p.firmware = FirmwareAnswer::TextWithoutStatusWord;
    p.firmwareText = "Telvorin VR 1.0";
    p.directTransmit = DirectTransmitAnswer::Pn53x;
    p.pn53xFirmware = std::array<uint8_t, 4>{0x32, 0x01, 0x06, 0x07};
    p.ledBuzzer = true;
    p.failures = {kSwFailed, kSwSecurityNotSatisfied, kSwNotAllowed, kSwFailed, kSwInvalidKeyNumber,
                  kSwFunctionNotSupported, kSwFailed};
    return p;
}

ReaderProfile Basic() {
    ReaderProfile p = Vendor();
    p.name = "basic";
    p.summary = "the virtual reader with the PC/SC storage-card commands only (6D 00 to every vendor command)";
    p.value = ValueForm::None;
    p.firmware = FirmwareAnswer::Refused;
    p.firmwareText = {};
    p.directTransmit = DirectTransmitAnswer::Refused;
    p.pn53xFirmware.reset();
    p.ledBuzzer = false;
    p.failures.vendorRefusal = kSwUnknownInstruction;
    return p;
}

ReaderProfile Acr122u() {
    ReaderProfile p;
    p.name = "acr122u";
    p.summary = "ACS ACR122U (PN532), firmware 2.x: vendor set, 10-byte firmware text, 63 00 for every card failure";
    p.slots = kAcr122uSlots;
    p.unknownCardAsSak = true;
    p.ultralightCName = kCardUltralight;  // its manual names 1K, 4K, Ultralight and Mini only; 00 03 is "Ultralight or Ultralight C"
    p.historicalGetData = HistoricalGetData::WholeAts;
    p.obsoleteAuthenticate = true;
    p.value = ValueForm::D7MostSignificantFirst;
    p.firmware = FirmwareAnswer::TextWithoutStatusWord;
    p.firmwareText = "ACR122U201";
    p.directTransmit = DirectTransmitAnswer::Pn53x;
    p.pn53xFirmware = std::array<uint8_t, 4>{0x32, 0x01, 0x04, 0x07};
    p.ledBuzzer = true;
    p.bcdDevice = 0x0207;
    p.pseudoApdusByEscape = true;
    p.failures = kAcsFailures;
    p.family = "GET DATA P1=01 (whole ATS), FF 88, FF 86, the 63 00 answers and the card names (00 03 for "
               "Ultralight and Ultralight C alike): ACR122L and ACR122T manuals";
    p.missing = "the answer to FF 00 .. functions it lacks; which ATS bytes an ISO/IEC 14443-4 card's ATR carries "
                "(the vendor's examples disagree: the historical bytes are used)";
    return p;
}

ReaderProfile Acr122uFirmware1() {
    ReaderProfile p = Acr122u();
    p.name = "acr122u-fw1";
    p.summary = "ACS ACR122U with firmware 1.x: direct transmit answers 61 LEN, fetched with FF C0 00 00 LEN";
    p.firmwareText = "ACR122U101";
    p.directTransmit = DirectTransmitAnswer::Pn53xGetResponse;
    p.bcdDevice.reset();
    p.missing = "its USB bcdDevice; the rest as acr122u";
    return p;
}

ReaderProfile Part3Strict() {
    ReaderProfile p;
    p.name = "part3-strict";
    p.summary = "Identiv uTrust 3700 F / SCL011 family: LOAD KEYS P2 is the key type, READ BINARY gives the native size, no vendor set";
    p.slots = kUtrustSlots;
    p.t0 = true;
    p.historicalGetData = HistoricalGetData::Refused;
    p.keyAddressing = KeyAddressing::KeyType;
    p.authenticateKeyNumber = 0x01;
    p.ultralightReadBytes = 4;
    p.readIgnoresLe = true;
    p.value = ValueForm::F0LeastSignificantFirst;
    p.f0Codes = {0xC1, 0xC0};  // the 3720F's and 4701F's manuals (increment C1, decrement C0)
    p.envelopeIncrementDecrement = true;
    p.bcdDevice = 0x0102;
    p.failures = {kSwFailed, kSwSecurityNotSatisfied, std::nullopt, std::nullopt, kSwInvalidKeyNumber,
                  kSwFunctionNotSupported, std::nullopt};
    p.family = "every command fact: uTrust 3720F, 4701F, CLOUD 47x0 F, SCL01x manuals (the 3700 F's own is not public)";
    p.missing = "ATR bytes (taken as the standard storage-card form); the SW for FF 00 48 and for a PN53x frame "
                "sent to FF 00 00 00; the SW for access refused and for a block holding no value; value op codes "
                "contradict between manuals (SCL3711/SCL01x: C0 increment)";
    return p;
}

ReaderProfile Acr1252u() {
    ReaderProfile p;
    p.name = "acr1252u";
    p.summary = "ACS ACR1252U dual reader (PICC and SAM slots): no firmware text nor PN53x passthrough, LED/buzzer, 63 00 for every card failure";
    p.slots = kAcr1252uSlots;
    p.ultralightCName = kCardUltralight;  // the maker's card names, as its ACR122U's
    p.value = ValueForm::D7MostSignificantFirst;
    p.ledBuzzer = true;
    p.failures = kAcsFailures;
    p.family = "value commands (FF D7), FF 88 / FF 86: ACR1255U-J1 manual; LED FF 00 40 and the firmware text: "
               "ACM1252U-Y3; the card names (00 03 for Ultralight C too): the maker's ACR122U";
    p.missing = "ATR bytes (standard storage-card form); the answer to FF 00 48 and to FF 00 00 00 (both refused "
                "here, unconfirmed either way); GET DATA P1=01 on an ISO/IEC 14443-4 card; bcdDevice; firmware "
                "and buzzer are escape-only (E0 00 00 18 00, E0 00 00 28 01 ..), which no virtual reader behind "
                "vpcd can carry";
    p.historicalGetData.reset();
    p.obsoleteAuthenticate = true;
    return p;
}

ReaderProfile FeitianR502() {
    ReaderProfile p;
    p.name = "feitian-r502";
    p.summary = "Feitian R502 contactless: GET DATA for SAK and ATQA, value by FF D4/FF D8 least significant first, 63 00 = not supported";
    p.slots = kR502Slots;
    p.historicalGetData = HistoricalGetData::HistoricalBytes;
    p.getDataSakAtqa = true;
    p.ultralightCName = kCardUltralight;  // firmware 3.53 treats an Ultralight C as an Ultralight
    p.value = ValueForm::D4D8LeastSignificantFirst;
    p.bcdDevice = 0x0347;
    p.failures = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, kSwFailed, kSwFailed};
    p.missing = "ATR bytes (standard storage-card form, an Ultralight C named 00 03: firmware 3.53 treats it as an "
                "Ultralight); which SW each card failure gives (the manual lists "
                "63 00, 64 00, 67 00, 69 00, 6A 00, 6B 00, 6C 00, 6D 00, 6E 00 without saying when); its firmware "
                "and LED commands (FF 9A, FF 70) are its own and not modelled";
    return p;
}

ReaderProfile Omnikey5422() {
    ReaderProfile p;
    p.name = "omnikey-5422";
    p.summary = "HID OMNIKEY 5422 (contactless and contact slots): non-volatile LOAD KEYS, FF 88 refused with 67 00";
    p.slots = kOmnikeySlots;
    p.t0 = true;
    p.nonVolatileKeys = true;
    p.obsoleteAuthenticateRefusal = kSwWrongLength;
    p.family = "LOAD KEYS FF 82 20 00 and FF 88 → 67 00: OMNIKEY 5127 CK traces";
    p.missing = "the command table (GET DATA P1=01, value commands, firmware, LED, every failure SW); ATR bytes "
                "(standard storage-card form, as traced on a 5427 CK); whether volatile keys (P1 00) are taken (taken here)";
    return p;
}

const std::array<ReaderProfile, 8> kProfiles{Vendor(),      Basic(),       Acr122u(),     Acr122uFirmware1(),
                                             Part3Strict(), Acr1252u(),    FeitianR502(), Omnikey5422()};

}  // namespace

std::span<const ReaderProfile> ReaderProfiles() { return kProfiles; }

const ReaderProfile* FindReaderProfile(std::string_view name) {
    for (const ReaderProfile& p : kProfiles) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace pcsc_storage
