// SPDX-License-Identifier: Apache-2.0
// ISO/IEC 14443-4: the ATS, APDUs passed through SCardTransmit, DESELECT.
#include <array>

#include "pcsc/pcsc_reader.h"
#include "reader/card_rule_statuses.h"
#include "reader/pcsc_storage/storage_apdu.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

constexpr std::array<uint8_t, 3> kInDeselect{pn53x::kHostFrame, pn53x::kInDeselect, 0x01};

}  // namespace

// APDUs pass through to the reader, whose own UPDATE BINARY could write a
// trailer with inconsistent access bits past CardWrite's guard and lock the
// sector for good: the same check applies here.
ReaderStatus PcscReader::GuardPassThrough(std::span<const uint8_t> apdu) const {
    constexpr size_t kHeader = 5;
    const auto& card = SelectedCard();
    if (!card || card->type.memory != Memory::Classic || apdu.size() < kHeader + 16 || apdu[0] != pcsc_storage::kClass ||
        apdu[1] != pcsc_storage::kInsUpdateBinary || apdu[4] != 16) {
        return BRISKOLT_OK;
    }
    const int block = (apdu[2] << 8) | apdu[3];
    if (!card->layout.ValidBlock(block) || !card->layout.IsTrailer(block)) {
        return BRISKOLT_OK;
    }
    return reader::TrailerWriteStatus(std::span<const uint8_t, 16>(apdu.data() + kHeader, 16));
}

// The ATS as the PN53x received it at selection (TL first). Without direct
// transmit the reader hides the ATS: GET DATA gives its historical bytes
// (or, on some readers, the whole ATS), else the ATR's historical bytes
// stand in.
reader::WireStatus PcscReader::WireActivate(std::vector<uint8_t>& ats) {
    if (!extras_.ats.empty()) {
        ats = extras_.ats;
        return BRISKOLT_OK;
    }
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(pcsc_storage::GetData(pcsc_storage::kGetDataHistorical), a);
        s != BRISKOLT_OK) {
        return Track(s);
    }
    ats = a.sw == kSwOk ? std::move(a.data) : extras_.historical;
    return BRISKOLT_OK;
}

reader::WireStatus PcscReader::WireExchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
    if (const ReaderStatus s = GuardPassThrough(apdu); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = conn_.ExchangeRaw(apdu, response); s != BRISKOLT_OK) {
        return Track(s);
    }
    return BRISKOLT_OK;
}

// S(DESELECT) through the PN53x's InDeselect: the card halts.
reader::WireStatus PcscReader::WireDeselect() { return EndSelection(kInDeselect, pn53x::kOk); }

}  // namespace pcsc
