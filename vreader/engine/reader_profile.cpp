// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/reader_profile.h"

#include "reader/pcsc_storage/reader_profile.h"
#include "reader/pcsc_storage/status_words.h"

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
    .vendorRefusal = 0x6D00,
    .authenticateForm = 0,
    .authenticateOther = 0,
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
    .vendorRefusal = 0x6300,
    .authenticateForm = 0,
    .authenticateOther = 0x6300,
};

// Identiv (SCM) uTrust/SCL family. 64 00 is the read's execution error;
// an instruction it lacks answers 6A 81 as an HF GET DATA P1=01 does; an
// authentication names only 63 00, 69 82, 69 84 and 69 86.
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
    .vendorRefusal = 0x6A81,
    .authenticateForm = 0,
    .authenticateOther = 0x6300,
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
    .vendorRefusal = 0x6300,
    .authenticateForm = 0,
    .authenticateOther = 0,
};

// The words the virtual reader gives where the documented table names none,
// by maker.
StatusWords UndocumentedWords(std::string_view name) {
    if (name.starts_with("acr")) {
        return kAcsWords;
    }
    if (name == "part3-strict") {
        return kIdentivWords;
    }
    if (name.starts_with("feitian")) {
        return kFeitianWords;
    }
    return kPcscWords;
}

ReaderProfile FromFacts(const pcsc_storage::ReaderProfile& facts) {
    ReaderProfile profile;
    profile.name = facts.name;
    profile.summary = facts.summary;
    for (const auto& slot : facts.slots) {
        // pcscd adds " NN SS" (reader index, slot) to the configured name.
        profile.readers.emplace_back(slot.name.substr(0, slot.name.size() - 6));
    }
    profile.unknownCardNamesSak = facts.unknownCardAsSak;
    profile.ultralightCName = facts.ultralightCName;
    // Where the sources do not say what GET DATA P1=01 gives, the reader refuses it.
    switch (facts.historicalGetData.value_or(pcsc_storage::HistoricalGetData::Refused)) {
    case pcsc_storage::HistoricalGetData::HistoricalBytes:
        profile.historicalData = HistoricalData::HistoricalBytes;
        break;
    case pcsc_storage::HistoricalGetData::WholeAts: profile.historicalData = HistoricalData::WholeAts; break;
    case pcsc_storage::HistoricalGetData::Refused: profile.historicalData = HistoricalData::Refused; break;
    }
    profile.cardDataItems = facts.getDataSakAtqa;
    profile.keys = facts.keyAddressing == pcsc_storage::KeyAddressing::KeyType ? KeyAddressing::KeyType
                                                                              : KeyAddressing::Slot;
    profile.keySlots = facts.keySlots;
    profile.volatileKeys = facts.volatileKeys;
    profile.nonVolatileKeys = facts.nonVolatileKeys;
    profile.authenticateKeyNumber = facts.authenticateKeyNumber;
    profile.authenticateObsolete = facts.obsoleteAuthenticate;
    profile.readSize = facts.ultralightReadBytes == 4 && facts.readIgnoresLe ? ReadSize::Native : ReadSize::AsLe;
    profile.value = facts.value;
    profile.f0Codes = facts.f0Codes;
    profile.envelopeIncrementDecrement = facts.envelopeIncrementDecrement;
    profile.ledCommand = facts.ledBuzzer;
    if (facts.firmware == pcsc_storage::FirmwareAnswer::TextWithoutStatusWord) {
        profile.firmwareText = facts.firmwareText;
    }
    switch (facts.directTransmit) {
    case pcsc_storage::DirectTransmitAnswer::Refused: profile.direct = DirectTransmit::None; break;
    case pcsc_storage::DirectTransmitAnswer::Pn53x: profile.direct = DirectTransmit::Answer; break;
    case pcsc_storage::DirectTransmitAnswer::Pn53xGetResponse: profile.direct = DirectTransmit::GetResponse; break;
    }
    profile.pn53xFirmware = facts.pn53xFirmware;

    StatusWords sw = UndocumentedWords(facts.name);
    const pcsc_storage::FailureWords& f = facts.failures;
    sw.authFailed = f.authenticationFailed.value_or(sw.authFailed);
    sw.notAuthenticated = f.notAuthenticated.value_or(sw.notAuthenticated);
    sw.accessDenied = f.accessDenied.value_or(sw.accessDenied);
    sw.valueFailed = f.notValueBlock.value_or(sw.valueFailed);
    sw.invalidKeyNumber = f.keyNumber.value_or(sw.invalidKeyNumber);
    sw.notSupported = f.unsupported.value_or(sw.notSupported);
    sw.vendorRefusal = f.vendorRefusal.value_or(sw.vendorRefusal);
    sw.authenticateForm = facts.obsoleteAuthenticateRefusal.value_or(0);
    profile.sw = sw;

    // What the virtual reader has always done beyond the shared table's
    // facts: its own reader keeps FF 88, restore and FF B1; the ACS readers
    // correct a GET DATA Le (6C XX, 62 82) and report the PN532's errors as
    // 63 7F / 63 01; the ACR1252U reads and writes several blocks at once.
    const bool own = facts.name == "vendor" || facts.name == "basic";
    if (own) {
        profile.authenticateObsolete = true;
        profile.restoreAndReadValue = facts.value != pcsc_storage::ValueForm::None;
    }
    profile.getDataLeCorrected = own || facts.name.starts_with("acr");
    profile.chipErrorsAsStatusWords = facts.name.starts_with("acr122u");
    if (facts.name.starts_with("acr122u") || facts.name.starts_with("feitian")) {
        profile.readSize = ReadSize::UpToSixteen;
    }
    if (facts.name == "acr1252u") {
        profile.readSize = ReadSize::SeveralUnits;
    }
    // The uTrust family's T=CL pass-through, FF FE 00 00 Lc APDU.
    profile.passThrough = facts.name == "part3-strict";
    return profile;
}

std::vector<ReaderProfile> MakeProfiles() {
    std::vector<ReaderProfile> profiles;
    for (const auto& facts : pcsc_storage::ReaderProfiles()) {
        profiles.push_back(FromFacts(facts));
    }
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

const ReaderProfile& BasicProfile() {
    static const ReaderProfile basic = *FindProfile("basic");
    return basic;
}

}  // namespace vreader
