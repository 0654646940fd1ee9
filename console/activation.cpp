// Card activation (request, select, halt) and the sector change, which
// together decide the card mode and what the block lists offer.
#include <cstdio>

#include "control_ids.h"
#include "hex_bytes.h"
#include "report.h"
#include "telvorin_console.h"

namespace console {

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

    const bool ultralight = sak == 0;
    m_bUltralight = ultralight;
    for (int id : ids::kClassicOnlyButtons) GetForm().EnableControl(id, !ultralight);
    if (ultralight) {
        GetForm().ClearList(ids::kReadBlockList);
        GetForm().ClearList(ids::kWriteBlockList);
        for (int page = 0; page < 16; ++page) {
            GetForm().AddListItem(ids::kReadBlockList, FormatBlockLabel(page));
            if (page >= 4) GetForm().AddListItem(ids::kWriteBlockList, FormatBlockLabel(page));
        }
        m_strWriteData = kUltralightWriteDataText;
    } else {
        OnCbnSelchangeSector();
        m_strWriteData = kClassicWriteDataText;
    }
    UpdateData(false);
}

void TelvorinConsole::OnBnClickedHalt() {
    ReportOutcome(GetForm(), Reader().MifareHalt(), "Halt success");
}

void TelvorinConsole::OnCbnSelchangeSector() {
    UpdateData(true);
    const int32_t base = static_cast<int32_t>(static_cast<uint32_t>(m_nSector) * 4u);
    constexpr int kAllBlocks[] = {ids::kReadBlockList, ids::kReadValueBlockList};
    constexpr int kDataBlocks[] = {ids::kWriteBlockList, ids::kWriteValueBlockList, ids::kIncBlockList,
                                   ids::kDecBlockList};
    for (int id : kAllBlocks) GetForm().ClearList(id);
    for (int id : kDataBlocks) GetForm().ClearList(id);
    for (int j = 0; j < 4; ++j) {
        const std::string label = FormatBlockLabel(base + j);
        for (int id : kAllBlocks) GetForm().AddListItem(id, label);
        if (j < 3) {
            for (int id : kDataBlocks) GetForm().AddListItem(id, label);
        }
    }
    m_nReadBlock = 0;
    m_nWriteBlock = 0;
    UpdateData(false);
}

}  // namespace console
