// SPDX-License-Identifier: Apache-2.0
#include "pcsc/status_words.h"

#include <array>

#include "reader/reader_status.h"

namespace pcsc {
namespace {

using namespace pcsc_storage;

// Status words whose meaning depends on the command; a word not listed is
// PCSC_STATUS_WORD after every command.
struct SwMeaning {
    uint16_t sw;
    ReaderStatus loadKeys, authenticate, read, write, value, getData, vendor, other;
};

constexpr ReaderStatus kSw = BRISKOLT_PCSC_STATUS_WORD;
constexpr ReaderStatus kNs = BRISKOLT_NOT_SUPPORTED;
constexpr ReaderStatus kNa = BRISKOLT_NOT_AUTHENTICATED;
constexpr ReaderStatus kAd = BRISKOLT_ACCESS_DENIED;
constexpr ReaderStatus kBa = BRISKOLT_BAD_ARGUMENT;
constexpr ReaderStatus kAf = BRISKOLT_AUTH_FAILED;
constexpr ReaderStatus kNc = BRISKOLT_NO_CARD;

// LOAD KEYS refused for the key structure or slot this library chose (its
// settings, not the caller's arguments): the reader does not offer the
// login that way, NOT_SUPPORTED. 63 00 after a read or write depends on the
// state (IsUnexplainedCardFailure); the table's entry is for the rest.
constexpr std::array<SwMeaning, 20> kMeanings{{
    // SW               LOAD KEYS AUTH READ WRITE VALUE GET DATA VENDOR OTHER
    {kSwFailed, kNs, kAf, kAd, kAd, kAd, kNc, kNs, kSw},
    {kSwExecutionError, kSw, kAf, kAd, kAd, kAd, kNc, kSw, kSw},
    {kSwMemoryFailure, kSw, kBa, kSw, BRISKOLT_READ_ONLY, kSw, kSw, kSw, kSw},
    {kSwWrongLength, kBa, kBa, kNs, BRISKOLT_BAD_COUNT, kBa, kNs, kNs, kSw},
    {kSwIncompatible, kNs, kNs, kNs, kNs, kNs, kNs, kNs, kNs},
    {kSwSecurityNotSatisfied, kNs, kAf, kNa, kNa, kNa, kSw, kSw, kSw},
    {kSwReaderKeyNotSupported, kNs, kAf, kSw, kSw, kSw, kSw, kSw, kSw},
    {kSwKeyNotUsable, kNs, kAf, kSw, kSw, kSw, kSw, kSw, kSw},
    {kSwSecuredTransmission, kNs, kNs, kSw, kSw, kSw, kSw, kSw, kSw},
    {kSwNotAllowed, kNs, kAf, kAd, kAd, kAd, kSw, kSw, kSw},
    {kSwNonVolatileMemory, kNs, kSw, kSw, kSw, kSw, kSw, kSw, kSw},
    {kSwInvalidKeyNumber, kNs, kNs, kSw, kSw, kSw, kSw, kSw, kSw},
    {kSwKeyLength, kNs, kSw, kSw, kSw, kSw, kSw, kSw, kSw},
    {kSwFunctionNotSupported, kNs, kNs, kNs, kNs, kNs, kNs, kNs, kNs},
    {kSwNoSuchBlock, kNs, kBa, kBa, kBa, kBa, kNs, kNs, kSw},
    {kSwUnknownInstruction, kNs, kNs, kNs, kNs, kNs, kNs, kNs, kNs},
    {kSwClassNotSupported, kNs, kNs, kNs, kNs, kNs, kNs, kNs, kNs},
    {0x6800, kNs, kNs, kNs, kNs, kNs, kNs, kNs, kNs},  // functions in CLA not supported
    {0x6A00, kNs, kNs, kNs, kNs, kNs, kNs, kNs, kNs},  // wrong P1 P2, one vendor's "not supported"
    {0x6900, kNs, kNs, kNs, kNs, kNs, kNs, kNs, kNs},  // command not allowed, no further meaning
}};

}  // namespace

bool IsUnexplainedCardFailure(uint16_t sw) { return sw == kSwFailed || sw == kSwExecutionError; }

ReaderStatus DecodeStatusWord(uint16_t sw, CommandKind kind) {
    if (sw == kSwOk) {
        return BRISKOLT_OK;
    }
    if (sw == kSwWrongP1P2) {
        sw = kSwNoSuchBlock;  // some readers say "wrong P1 P2" for a block that does not exist
    }
    if (sw >= 0x6382 && sw <= 0x6389) {
        sw = static_cast<uint16_t>(0x6900 | (sw & 0xFF));  // readers that say 63 8x for 69 8x
    }
    for (const SwMeaning& m : kMeanings) {
        if (m.sw != sw) {
            continue;
        }
        switch (kind) {
        case CommandKind::LoadKeys: return m.loadKeys;
        case CommandKind::Authenticate: return m.authenticate;
        case CommandKind::Read: return m.read;
        case CommandKind::Write: return m.write;
        case CommandKind::VendorValue: return m.value;
        case CommandKind::GetData: return m.getData;
        case CommandKind::Vendor: return m.vendor;
        case CommandKind::Other: return m.other;
        }
    }
    return kSw;
}

ReaderStatus StatusForPcscResult(PcscResult result) {
    switch (result) {
    case PcscResult::Ok: return BRISKOLT_OK;
    case PcscResult::NoService: return BRISKOLT_PCSC_NO_SERVICE;
    case PcscResult::NoReaders:
    case PcscResult::UnknownReader: return BRISKOLT_PCSC_NO_READER;
    case PcscResult::ReaderUnavailable: return BRISKOLT_PCSC_READER_REMOVED;
    case PcscResult::NoCard: return BRISKOLT_NO_CARD;
    case PcscResult::CardRemoved:
    case PcscResult::CardReset: return BRISKOLT_PCSC_CARD_REMOVED;
    case PcscResult::SharingViolation: return BRISKOLT_PCSC_SHARING_VIOLATION;
    case PcscResult::Timeout:
    case PcscResult::CommError:
    case PcscResult::Failed: return BRISKOLT_PCSC_TRANSPORT;
    }
    return BRISKOLT_PCSC_TRANSPORT;
}

}  // namespace pcsc
