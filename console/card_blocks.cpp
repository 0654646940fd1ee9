// SPDX-License-Identifier: Apache-2.0
// Sector login, key change, and block (Classic) or page (Ultralight) read and
// write.
#include "console/hex_bytes.h"
#include "console/key_type.h"
#include "console/numbering.h"
#include "console/report.h"
#include "console/telvorin_console.h"

namespace console {

void TelvorinConsole::OnBnClickedLogin() {
    UpdateData(true);
    uint8_t key[BRISKOLT_KEY_SIZE];
    ParseHexBytes(m_record.m_strKey, BRISKOLT_KEY_SIZE, key, sizeof key);
    const auto sector = static_cast<uint8_t>(m_record.m_nSector);
    ReportOutcome(GetForm(), Reader().MifareLogin(sector, KeyTypeByte(m_record.m_nKeyType), key), "Login success");
}

void TelvorinConsole::OnBnClickedChangeKey() {
    UpdateData(true);
    uint8_t key[BRISKOLT_KEY_SIZE];
    ParseHexBytes(m_record.m_strNewKey, BRISKOLT_KEY_SIZE, key, sizeof key);
    // The row's key-type list is shown but never sent: the library decides
    // which key it replaces.
    ReportOutcome(GetForm(), Reader().MifareChangeKey(m_record.m_nKeySector, key), "Change success");
}

void TelvorinConsole::OnBnClickedRead() {
    UpdateData(true);
    const int32_t number = ReadNumber(m_record.m_bUltralight, m_record.m_nSector, m_record.m_nReadBlock);
    uint8_t data[BRISKOLT_CARD_READ_SIZE] = {};
    uint8_t length = 0;
    const ReaderStatus status = Reader().CardRead(number, data, &length);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    GetForm().Report("Read Data: " + FormatHexBytes(data, ClampReportedLength(length, sizeof data)));
}

void TelvorinConsole::OnBnClickedWrite() {
    UpdateData(true);
    uint8_t data[BRISKOLT_BLOCK_SIZE];
    // Every token counts, readable or not; the count is never padded to a
    // block's size.
    const int32_t count = ParseHexBytes(m_record.m_strWriteData, BRISKOLT_BLOCK_SIZE, data, sizeof data);
    const int32_t number = WriteNumber(m_record.m_bUltralight, m_record.m_nSector, m_record.m_nWriteBlock);
    ReportOutcome(GetForm(), Reader().CardWrite(number, data, count), "Write success");
}

}  // namespace console
