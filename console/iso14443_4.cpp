// SPDX-License-Identifier: Apache-2.0
// The "Mifare Pro" group: answer to select, one APDU as hexadecimal text,
// deselect.
#include <cstdio>
#include <cstring>

#include "console/hex_bytes.h"
#include "console/report.h"
#include "console/telvorin_console.h"

namespace console {

void TelvorinConsole::OnBnClickedGetAts() {
    uint8_t ats[BRISKOLT_ATS_SIZE] = {};
    uint8_t length = 0;
    const ReaderStatus status = Reader().ProGetAts(ats, &length);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    char count[32];
    std::snprintf(count, sizeof count, "\nLength: %u bytes", static_cast<unsigned>(length));
    GetForm().Report("ATS: " + FormatHexBytes(ats, ClampReportedLength(length, sizeof ats)) + count);
}

void TelvorinConsole::OnBnClickedSend() {
    UpdateData(true);
    // The text goes to the library exactly as typed; reading it is the
    // library's business.
    char response[BRISKOLT_HEX_RESPONSE_SIZE] = {};
    const ReaderStatus status = Reader().ProExchangeHex(m_record.m_strApdu.c_str(), response);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    GetForm().Report("Response: " + std::string(response, strnlen(response, sizeof response)));
}

void TelvorinConsole::OnBnClickedDeselect() {
    ReportOutcome(GetForm(), Reader().ProDeselect(), "Deselect success");
}

}  // namespace console
