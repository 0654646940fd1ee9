// SPDX-License-Identifier: Apache-2.0
// MIFARE Classic value blocks: read, write, increment, decrement. The block
// is always sector * 4 + the list position, whatever the card mode.
#include "console/hex_bytes.h"
#include "console/numbering.h"
#include "console/report.h"
#include "console/telvorin_console.h"

namespace console {

namespace {

// A value is a 32-bit number, least significant byte first: Read Value shows
// it, Increment and Decrement send their amount in it.
constexpr int32_t kValueBytes = 4;

// Sends a block of zero-filled bytes parsed from at most maxTokens tokens of
// text, least significant byte first as typed, and reports the outcome.
template <typename Operation>
void SendValueBuffer(Form& form, const std::string& text, int32_t maxTokens, Operation operation,
                     const char* successText) {
    uint8_t data[BRISKOLT_BLOCK_SIZE];
    ParseHexBytes(text, maxTokens, data, sizeof data);
    ReportOutcome(form, operation(data), successText);
}

}  // namespace

void TelvorinConsole::OnBnClickedReadValue() {
    UpdateData(true);
    const int32_t block = ValueBlockNumber(m_record.m_nSector, m_record.m_nReadValueBlock);
    uint8_t value[BRISKOLT_VALUE_SIZE] = {};
    const ReaderStatus status = Reader().MifareReadValue(block, value);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    GetForm().Report("Read Value: " + FormatHexBytes(value, kValueBytes));
}

void TelvorinConsole::OnBnClickedWriteValue() {
    UpdateData(true);
    const int32_t block = ValueBlockNumber(m_record.m_nSector, m_record.m_nWriteValueBlock);
    // Up to 16 tokens, although the field's hint asks for four bytes.
    SendValueBuffer(
        GetForm(), m_record.m_strValueData, BRISKOLT_BLOCK_SIZE,
        [&](const uint8_t* data) { return Reader().MifareWriteValue(block, data); }, "Write success");
}

void TelvorinConsole::OnBnClickedIncrement() {
    UpdateData(true);
    const int32_t block = ValueBlockNumber(m_record.m_nSector, m_record.m_nIncBlock);
    SendValueBuffer(
        GetForm(), m_record.m_strIncData, kValueBytes,
        [&](const uint8_t* data) { return Reader().MifareIncrement(block, data); }, "Increment success");
}

void TelvorinConsole::OnBnClickedDecrement() {
    UpdateData(true);
    const int32_t block = ValueBlockNumber(m_record.m_nSector, m_record.m_nDecBlock);
    SendValueBuffer(
        GetForm(), m_record.m_strDecData, kValueBytes,
        [&](const uint8_t* data) { return Reader().MifareDecrement(block, data); }, "Decrement success");
}

}  // namespace console
