#include "vreader/engine/reader_profile.h"

namespace vreader {

namespace {

// The PC/SC storage-card words of this program's own reader.
constexpr StatusWords kPcscWords{
    .unknownInstruction = 0x6D00,
    .wrongLength = 0x6700,
    .notSupported = 0x6A81,
    .notThisCard = 0x6981,
    .noCard = 0x6300,
    .authFailed = 0x6300,
    .notAuthenticated = 0x6982,
    .accessDenied = 0x6986,
    .noSuchBlock = 0x6A82,
    .authenticateBlock = 0x6581,
    .protectedBlock = 0x6581,
    .cardKey = 0x6982,
    .keyStructure = 0x6986,
    .keyLength = 0x6700,
    .invalidKeyNumber = 0x6988,
    .keyNotLoaded = 0x6984,
    .invalidKeyType = 0x6986,
    .valueFailed = 0x6300,
    .authenticateForm = 0,
};

// ACS: 63 00 for every failure; GET DATA names what it does not give 6A 81.
// An instruction the reader lacks is not documented: 63 00 as any failure.
constexpr StatusWords kAcsWords{
    .unknownInstruction = 0x6300,
    .wrongLength = 0x6300,
    .notSupported = 0x6A81,
    .notThisCard = 0x6300,
    .noCard = 0x6300,
    .authFailed = 0x6300,
    .notAuthenticated = 0x6300,
    .accessDenied = 0x6300,
    .noSuchBlock = 0x6300,
    .authenticateBlock = 0x6300,
    .protectedBlock = 0x6300,
    .cardKey = 0x6300,
    .keyStructure = 0x6300,
    .keyLength = 0x6300,
    .invalidKeyNumber = 0x6300,
    .keyNotLoaded = 0x6300,
    .invalidKeyType = 0x6300,
    .valueFailed = 0x6300,
    .authenticateForm = 0,
};

// Identiv (SCM) uTrust/SCL family. 64 00 is the read's execution error;
// an instruction it lacks answers 6A 81 as an HF GET DATA P1=01 does.
constexpr StatusWords kIdentivWords{
    .unknownInstruction = 0x6A81,
    .wrongLength = 0x6700,
    .notSupported = 0x6A81,
    .notThisCard = 0x6A81,
    .noCard = 0x6400,
    .authFailed = 0x6300,
    .notAuthenticated = 0x6982,
    .accessDenied = 0x6982,
    .noSuchBlock = 0x6400,
    .authenticateBlock = 0x6400,
    .protectedBlock = 0x6400,
    .cardKey = 0x6987,
    .keyStructure = 0x6987,
    .keyLength = 0x6989,
    .invalidKeyNumber = 0x6988,
    .keyNotLoaded = 0x6984,
    .invalidKeyType = 0x6986,
    .valueFailed = 0x6B00,
    .authenticateForm = 0,
};

// Feitian R502 CL: the maker lists 63 00 (not supported), 64 00 (card
// silent) and ISO/IEC 7816-4's 67 00, 69 00, 6A 00, 6B 00, 6C 00, 6D 00,
// 6E 00 without saying which command gives which; the general meanings are
// used (69 00 command not allowed, 6B 00 wrong parameters). 6A 82 past the
// last page was seen on an Ultralight C.
constexpr StatusWords kFeitianWords{
    .unknownInstruction = 0x6D00,
    .wrongLength = 0x6700,
    .notSupported = 0x6300,
    .notThisCard = 0x6300,
    .noCard = 0x6400,
    .authFailed = 0x6900,
    .notAuthenticated = 0x6900,
    .accessDenied = 0x6900,
    .noSuchBlock = 0x6A82,
    .authenticateBlock = 0x6A82,
    .protectedBlock = 0x6900,
    .cardKey = 0x6B00,
    .keyStructure = 0x6B00,
    .keyLength = 0x6700,
    .invalidKeyNumber = 0x6B00,
    .keyNotLoaded = 0x6900,
    .invalidKeyType = 0x6B00,
    .valueFailed = 0x6900,
    .authenticateForm = 0,
};

std::vector<ReaderProfile> MakeProfiles() {
    std::vector<ReaderProfile> profiles;

    ReaderProfile telvorin;
    telvorin.name = "telvorin";
    telvorin.summary = "this program's own PN53x reader: the storage-card commands and a vendor set";
    telvorin.readers = {"Telvorin Virtual PCD"};
    telvorin.value = ValueCommands::VendorWithRestore;
    telvorin.ledCommand = true;
    telvorin.firmwareText = "Telvorin VR 1.0";
    telvorin.direct = DirectTransmit::Answer;
    telvorin.sw = kPcscWords;
    profiles.push_back(telvorin);

    ReaderProfile acr122u;
    acr122u.name = "acr122u";
    acr122u.summary = "ACS ACR122U (PN532), firmware 2.x: every failure 63 00, FF D7 values";
    acr122u.readers = {"ACS ACR122U PICC Interface"};
    acr122u.unknownCardNamesSak = true;
    acr122u.historicalData = HistoricalData::WholeAts;
    acr122u.value = ValueCommands::VendorMsbFirst;
    acr122u.ledCommand = true;
    acr122u.firmwareText = "ACR122U203";
    acr122u.direct = DirectTransmit::Answer;
    acr122u.pn532FirmwareRevision = 0x04;
    acr122u.chipErrorsAsStatusWords = true;
    acr122u.sw = kAcsWords;
    profiles.push_back(acr122u);

    ReaderProfile acr122uFw1 = acr122u;
    acr122uFw1.name = "acr122u-fw1";
    acr122uFw1.summary = "ACS ACR122U, firmware 1.x: direct transmit answers 61 LEN (then FF C0)";
    acr122uFw1.readers = {"ACS ACR122U"};
    acr122uFw1.firmwareText = "ACR122U102";
    acr122uFw1.direct = DirectTransmit::GetResponse;
    profiles.push_back(acr122uFw1);

    ReaderProfile identiv;
    identiv.name = "part3-strict";
    identiv.summary = "Identiv uTrust 3700 F / SCL011: LOAD KEYS P2 = key type, native read size";
    identiv.readers = {"Identiv uTrust 3700 F CL Reader [uTrust 3700 F CL Reader]"};
    identiv.historicalData = HistoricalData::Refused;
    identiv.keys = KeyAddressing::KeyType;
    identiv.authenticateObsolete = false;
    identiv.readSize = ReadSize::Native;
    identiv.value = ValueCommands::OldLsbFirst;
    identiv.passThrough = true;
    identiv.sw = kIdentivWords;
    profiles.push_back(identiv);

    ReaderProfile acr1252u;
    acr1252u.name = "acr1252u";
    acr1252u.summary = "ACS ACR1252U, PICC and SAM readers: multi-block reads, no PN53x";
    acr1252u.readers = {"ACS ACR1252 Dual Reader [ACR1252 Dual Reader PICC]",
                        "ACS ACR1252 Dual Reader [ACR1252 Dual Reader SAM]"};
    acr1252u.historicalData = HistoricalData::WholeAts;
    acr1252u.readSize = ReadSize::SeveralUnits;
    acr1252u.value = ValueCommands::VendorMsbFirst;
    acr1252u.ledCommand = true;
    acr1252u.sw = kAcsWords;
    profiles.push_back(acr1252u);

    ReaderProfile feitian;
    feitian.name = "feitian-r502";
    feitian.summary = "Feitian R502 CL: GET DATA SAK/ATQA/ATS, FF D4/D8 values, FF 70 LED";
    feitian.readers = {"Feitian R502 [R502 Contactless Reader]"};
    feitian.cardDataItems = true;
    feitian.authenticateObsolete = false;
    feitian.value = ValueCommands::SplitLsbFirst;
    feitian.ledAndBuzzerFf70 = true;
    feitian.sw = kFeitianWords;
    profiles.push_back(feitian);

    ReaderProfile omnikey;
    omnikey.name = "omnikey-5422";
    omnikey.summary = "HID OMNIKEY 5422, contactless and contact readers: keys P1 20, FF 88 67 00";
    omnikey.readers = {"HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422CL Smartcard Reader]",
                       "HID Global OMNIKEY 5422 Smartcard Reader [OMNIKEY 5422 Smartcard Reader]"};
    omnikey.historicalData = HistoricalData::Refused;
    omnikey.keys = KeyAddressing::NonVolatileSlot;
    omnikey.sw = kPcscWords;
    omnikey.sw.authenticateForm = 0x6700;
    profiles.push_back(omnikey);

    return profiles;
}

}  // namespace

const std::vector<ReaderProfile>& ReaderProfiles() {
    static const std::vector<ReaderProfile> profiles = MakeProfiles();
    return profiles;
}

const ReaderProfile& DefaultProfile() { return ReaderProfiles().front(); }

std::optional<ReaderProfile> FindProfile(std::string_view name) {
    for (const auto& profile : ReaderProfiles()) {
        if (profile.name == name) {
            return profile;
        }
    }
    return std::nullopt;
}

ReaderProfile WithoutVendorSet(ReaderProfile profile) {
    profile.value = ValueCommands::None;
    profile.ledCommand = false;
    profile.ledAndBuzzerFf70 = false;
    profile.firmwareText.clear();
    profile.direct = DirectTransmit::None;
    profile.passThrough = false;
    return profile;
}

}  // namespace vreader
