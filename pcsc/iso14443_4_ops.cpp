// ISO/IEC 14443-4: the ATS, APDUs passed through SCardTransmit, DESELECT.
#include <algorithm>
#include <array>

#include "pcsc/pcsc_reader.h"
#include "reader/exchange_buffers.h"
#include "reader/hex_text.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

constexpr std::array<uint8_t, 5> kGetHistoricalBytes{0xFF, 0xCA, 0x01, 0x00, 0x00};
constexpr std::array<uint8_t, 3> kInDeselect{pn53x::kHostFrame, pn53x::kInDeselect, 0x01};

}  // namespace

// A selected (or already activated) ISO/IEC 14443-4 card.
ReaderStatus PcscReader::Iso14443_4Ready() {
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
    const bool active = state_ == CardState::Active || state_ == CardState::Protocol;
    return known_ && card_.iso14443_4 && active ? BRISKOLT_OK : BRISKOLT_NOT_ISO14443_4;
}

// APDUs pass through to the reader, whose own UPDATE BINARY could write a
// trailer with inconsistent access bits past CardWrite's guard and lock the
// sector for good: the same check applies here.
ReaderStatus PcscReader::GuardPassThrough(std::span<const uint8_t> apdu) const {
    constexpr size_t kHeader = 5;
    if (card_.memory != Memory::Classic || apdu.size() < kHeader + 16 || apdu[0] != 0xFF || apdu[1] != 0xD6 ||
        apdu[4] != 16) {
        return BRISKOLT_OK;
    }
    const int block = (apdu[2] << 8) | apdu[3];
    if (!card_.layout.ValidBlock(block) || !card_.layout.IsTrailer(block)) {
        return BRISKOLT_OK;
    }
    return card::CheckTrailerWrite(std::span<const uint8_t, 16>(apdu.data() + kHeader, 16));
}

// The ATS as the PN53x received it at selection (TL first). Without direct
// transmit the reader hides the ATS: GET DATA gives its historical bytes
// (or, on some readers, the whole ATS), else the ATR's historical bytes
// stand in.
ReaderStatus PcscReader::ProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) {
    if (ats == nullptr || atsLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = Iso14443_4Ready(); s != BRISKOLT_OK) {
        return s;
    }
    std::vector<uint8_t> bytes = card_.ats;
    if (bytes.empty()) {
        Answer a;
        if (const ReaderStatus s = conn_.Exchange(kGetHistoricalBytes, a); s != BRISKOLT_OK) {
            return Track(s);
        }
        bytes = a.sw == kSwOk ? std::move(a.data) : card_.historical;
    }
    if (const ReaderStatus s = reader::CopyCountedBytes(bytes, ats, atsLength); s != BRISKOLT_OK) {
        return s;
    }
    state_ = CardState::Protocol;
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                                     uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t* responseLength) {
    if (const ReaderStatus s = reader::CheckExchangeArguments(command, commandLength, response, responseLength);
        s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = Iso14443_4Ready(); s != BRISKOLT_OK) {
        return s;
    }
    std::vector<uint8_t> answer;
    const std::span<const uint8_t> apdu(command, static_cast<size_t>(commandLength));
    if (const ReaderStatus s = GuardPassThrough(apdu); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = conn_.ExchangeRaw(apdu, answer); s != BRISKOLT_OK) {
        return Track(s);
    }
    state_ = CardState::Protocol;
    return reader::CopyCountedBytes(answer, response, responseLength);
}

// The text is read and the answer written by the one hex-text module the
// simulated reader uses too.
ReaderStatus PcscReader::ProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) {
    if (response == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    response[0] = '\0';
    std::vector<uint8_t> apdu;
    if (const ReaderStatus s = reader::ParseApduHex(command, apdu); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = Iso14443_4Ready(); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = GuardPassThrough(apdu); s != BRISKOLT_OK) {
        return s;
    }
    std::vector<uint8_t> answer;
    if (const ReaderStatus s = conn_.ExchangeRaw(apdu, answer); s != BRISKOLT_OK) {
        return Track(s);
    }
    state_ = CardState::Protocol;
    return reader::FormatResponseHex(answer, response, BRISKOLT_HEX_RESPONSE_SIZE);
}

// S(DESELECT) through the PN53x's InDeselect; without direct transmit the
// connection ends, leaving the card, which counts as halted until the next
// Select.
ReaderStatus PcscReader::ProDeselect() {
    if (const ReaderStatus s = Iso14443_4Ready(); s != BRISKOLT_OK) {
        return s;
    }
    if (conn_.Caps().directTransmit) {
        std::vector<uint8_t> answer;
        if (const ReaderStatus s = conn_.Pn53x(kInDeselect, answer); s != BRISKOLT_OK) {
            return Track(s);
        }
        if (answer.size() < 3 || pn53x::ErrorCode(answer[2]) != pn53x::kOk) {
            return BRISKOLT_PCSC_STATUS_WORD;
        }
    } else {
        conn_.Close(Disposition::Leave);
    }
    state_ = CardState::Halted;
    login_.reset();
    return BRISKOLT_OK;
}

}  // namespace pcsc
