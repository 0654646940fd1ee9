// SPDX-License-Identifier: Apache-2.0
// The reader's own EEPROM, read into and written from the form's Data field
// as plain text.
#include <cstring>

#include "console/report.h"
#include "console/telvorin_console.h"

namespace console {

namespace {

// The read buffer keeps one byte for the terminating zero.
constexpr uint8_t kMaxEepromReadLength = BRISKOLT_EEPROM_READ_SIZE - 1;

}  // namespace

void TelvorinConsole::OnBnClickedEepromRead() {
    UpdateData(true);
    if (m_record.m_byEepromLength > kMaxEepromReadLength) {
        GetForm().Report("Read Length must be between 0 and 19.");
        return;
    }
    const auto address = static_cast<uint16_t>(m_record.m_nEepromAddress);  // low 16 bits
    uint8_t data[BRISKOLT_EEPROM_READ_SIZE] = {};
    const ReaderStatus status = Reader().EepromRead(address, m_record.m_byEepromLength, data);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    // The text ends at the first zero byte, and never past the buffer.
    const auto* text = reinterpret_cast<const char*>(data);
    m_record.m_strEepromData.assign(text, strnlen(text, sizeof data));
    UpdateData(false);
}

void TelvorinConsole::OnBnClickedEepromWrite() {
    UpdateData(true);
    const auto address = static_cast<uint16_t>(m_record.m_nEepromAddress);  // low 16 bits
    // The text's bytes without a terminator; nothing limits its length.
    const ReaderStatus status =
        Reader().EepromWrite(address, static_cast<int32_t>(m_record.m_strEepromData.size()),
                             reinterpret_cast<const uint8_t*>(m_record.m_strEepromData.data()));
    ReportOutcome(GetForm(), status, "Write Successfully");
}

}  // namespace console
