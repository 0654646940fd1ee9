#include "pcsc/status_words.h"

#include <array>

#include "reader/reader_status.h"

namespace pcsc {
namespace {

// Status words whose meaning depends on the command; kinds not listed in
// a row fall to PCSC_STATUS_WORD.
struct SwMeaning {
    uint16_t sw;
    ReaderStatus loadKeys, authenticate, read, write, vendorValue, other;
};

constexpr ReaderStatus kSw = BRISKOLT_PCSC_STATUS_WORD;
constexpr ReaderStatus kNs = BRISKOLT_NOT_SUPPORTED;
constexpr ReaderStatus kNa = BRISKOLT_NOT_AUTHENTICATED;
constexpr ReaderStatus kAd = BRISKOLT_ACCESS_DENIED;
constexpr ReaderStatus kBa = BRISKOLT_BAD_ARGUMENT;

constexpr std::array<SwMeaning, 13> kMeanings{{
    // SW     LOAD KEYS  AUTH                  READ  WRITE                VENDOR VALUE  OTHER
    {0x6300, kSw, BRISKOLT_AUTH_FAILED, kSw, kSw, kAd, kSw},
    {0x6581, kSw, kBa, kSw, BRISKOLT_READ_ONLY, kSw, kSw},
    {0x6700, kBa, kBa, kSw, BRISKOLT_BAD_COUNT, kSw, kSw},
    {0x6981, kNs, kNs, kNs, kNs, kNs, kNs},
    {0x6982, kSw, BRISKOLT_AUTH_FAILED, kNa, kNa, kNa, kSw},
    {0x6983, kSw, BRISKOLT_AUTH_FAILED, kSw, kSw, kSw, kSw},
    {0x6984, kSw, BRISKOLT_AUTH_FAILED, kSw, kSw, kSw, kSw},
    {0x6986, kSw, kBa, kAd, kAd, kAd, kSw},
    {0x6988, kSw, kSw, kSw, kSw, kSw, kSw},  // key slot: this library's setting, not the caller's fault
    {0x6A81, kNs, kNs, kNs, kNs, kNs, kNs},
    {0x6A82, kSw, kBa, kBa, kBa, kBa, kSw},
    {0x6D00, kNs, kNs, kNs, kNs, kNs, kNs},
    {0x6E00, kNs, kNs, kNs, kNs, kNs, kNs},
}};

}  // namespace

ReaderStatus DecodeStatusWord(uint16_t sw, CommandKind kind) {
    if (sw == kSwOk) {
        return BRISKOLT_OK;
    }
    if (sw == 0x6B00) {
        sw = 0x6A82;  // some readers say "wrong P1 P2" for a block that does not exist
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
        case CommandKind::VendorValue: return m.vendorValue;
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
