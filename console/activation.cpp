// SPDX-License-Identifier: Apache-2.0
// Card activation (request, select, halt) and the sector change, which
// together decide the card mode and what the block lists offer.
#include <cstdio>

#include "console/control_ids.h"
#include "console/hex_bytes.h"
#include "console/numbering.h"
#include "console/report.h"
#include "console/telvorin_console.h"

namespace console {

namespace {

// The lists whose items follow the sector: every block of it, or only its
// data blocks (not the trailer).
constexpr int kAllBlockLists[] = {ids::kReadBlockList, ids::kReadValueBlockList};
constexpr int kDataBlockLists[] = {ids::kWriteBlockList, ids::kWriteValueBlockList, ids::kIncBlockList,
                                   ids::kDecBlockList};

}  // namespace

void TelvorinConsole::OnBnClickedRequest() {
    uint8_t atq[BRISKOLT_ATQ_SIZE] = {};
    const ReaderStatus status = Reader().MifareRequest(atq);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "ATQ: 0x%02X 0x%02X", atq[0], atq[1]);
    GetForm().Report(text);
}

void TelvorinConsole::OnBnClickedSelect() {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
    uint8_t sak = 0;
    uint8_t uidLength = 0;
    const ReaderStatus status = Reader().CardSelect(uid, &sak, &uidLength);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    char sakText[16];
    std::snprintf(sakText, sizeof sakText, "\nSAK: %02X", sak);
    GetForm().Report("Serial number: " + FormatPrefixedHexBytes(uid, ClampReportedLength(uidLength, sizeof uid)) +
                     sakText);

    const bool ultralight = IsUltralightSak(sak);
    m_record.m_bUltralight = ultralight;
    for (int id : ids::kClassicOnlyButtons) GetForm().EnableControl(id, !ultralight);
    if (ultralight) {
        GetForm().ClearList(ids::kReadBlockList);
        GetForm().ClearList(ids::kWriteBlockList);
        for (int page = 0; page < kUltralightPages; ++page) {
            GetForm().AddListItem(ids::kReadBlockList, FormatBlockLabel(page));
            if (page >= kUltralightFirstWritePage) GetForm().AddListItem(ids::kWriteBlockList, FormatBlockLabel(page));
        }
        m_record.m_strWriteData = kUltralightWriteDataText;
    } else {
        OnCbnSelchangeSector();
        m_record.m_strWriteData = kClassicWriteDataText;
    }
    UpdateData(false);
}

void TelvorinConsole::OnBnClickedHalt() {
    ReportOutcome(GetForm(), Reader().MifareHalt(), "Halt success");
}

void TelvorinConsole::OnCbnSelchangeSector() {
    UpdateData(true);
    for (int id : kAllBlockLists) GetForm().ClearList(id);
    for (int id : kDataBlockLists) GetForm().ClearList(id);
    for (int index = 0; index < kBlocksPerSector; ++index) {
        const std::string label = FormatBlockLabel(ClassicBlock(m_record.m_nSector, index));
        for (int id : kAllBlockLists) GetForm().AddListItem(id, label);
        if (index < kDataBlocksPerSector) {
            for (int id : kDataBlockLists) GetForm().AddListItem(id, label);
        }
    }
    m_record.m_nReadBlock = 0;
    m_record.m_nWriteBlock = 0;
    UpdateData(false);
}

}  // namespace console
