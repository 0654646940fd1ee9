// SPDX-License-Identifier: Apache-2.0
// The hidden diagnostics: two timed reads of twelve Classic blocks, a button
// that does nothing, and the APDU soak test with its log file.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/c_space.h"
#include "console/hex_bytes.h"
#include "console/key_type.h"
#include "console/report.h"
#include "console/state_record.h"
#include "console/telvorin_console.h"

namespace console {

namespace {

// The three data blocks of sectors 3 to 6; the sector trailers are skipped.
constexpr uint8_t kDiagnosticBlocks[12] = {12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26};
// The key type of the form's first key-type item.
constexpr uint8_t kDiagnosticKeyType = KeyTypeByte(0);

constexpr int kSoakExchanges = 1000;  // iterations 0 to 999: three digits in the log

uint8_t DiagnosticSector(int position) { return static_cast<uint8_t>(position / 3 + 3); }

std::string_view TrimWhiteSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

enum class TimedReadKind {
    RetryLogin,  // Vesk: one reselect and login after a failed login; no-icon boxes
    NoRetry,     // Vesk 2: stops at the first failure; warning boxes
};

// Selects, then logs in and reads each diagnostic block in turn. On success
// shows the elapsed time and then the dump; on failure shows only the
// failure.
void RunTimedRead(reader::ReaderApi& reader, Form& form, const TickSource& ticks, TimedReadKind kind) {
    const bool retry = kind == TimedReadKind::RetryLogin;
    const ReportIcon icon = retry ? ReportIcon::None : ReportIcon::Warning;

    const uint32_t start = ticks();
    uint8_t uid[BRISKOLT_MIFARE_UID_SIZE] = {};
    uint8_t uidLength = 0;
    if (reader.MifareSelect(uid, &uidLength) != 0) {
        form.Report("Fail to select 1", icon);
        return;
    }

    std::string dump;
    for (int i = 0; i < 12; ++i) {
        const uint8_t block = kDiagnosticBlocks[i];
        const uint8_t sector = DiagnosticSector(i);
        if (reader.MifareLogin(sector, kDiagnosticKeyType, kFactoryTransportKey.data()) != 0) {
            if (!retry) {
                form.Report("login error", icon);
                return;
            }
            if (reader.MifareSelect(uid, &uidLength) != 0) {
                form.Report("Failed to select 2", icon);
                return;
            }
            if (reader.MifareLogin(sector, kDiagnosticKeyType, kFactoryTransportKey.data()) != 0) {
                form.Report("Fail to login", icon);
                return;
            }
        }

        uint8_t data[BRISKOLT_READ_BLOCK_SIZE] = {};
        const ReaderStatus status = reader.MifareReadBlock(block, data);
        if (status != 0) {
            if (!retry) {
                form.Report("Read error", icon);
                return;
            }
            char text[48];
            std::snprintf(text, sizeof text, "%d: Read Error: %02X", i,
                          static_cast<unsigned>(static_cast<uint32_t>(status)));
            form.Report(text, icon, StatusDetail(status));
            return;
        }

        char label[16];
        std::snprintf(label, sizeof label, "Block %d: ", block);
        dump += label;
        dump += FormatHexBytes(data, BRISKOLT_BLOCK_SIZE);
        dump += '\n';
    }
    const uint32_t elapsed = ticks() - start;  // unsigned: a wrap in between does not matter

    char timeText[32];
    std::snprintf(timeText, sizeof timeText, "Time taken: %u", static_cast<unsigned>(elapsed));
    form.Report(timeText, icon);
    form.Report(std::string(TrimWhiteSpace(dump)), icon);
}

size_t FormatSoakLine(char* line, int iteration, const uint8_t* bytes, size_t count) {
    size_t n = 0;
    line[n++] = static_cast<char>('0' + iteration / 100 % 10);
    line[n++] = static_cast<char>('0' + iteration / 10 % 10);
    line[n++] = static_cast<char>('0' + iteration % 10);
    line[n++] = ':';
    line[n++] = ' ';
    n = static_cast<size_t>(WriteHexBytes(line + n, bytes, count) - line);
    line[n++] = '\r';
    line[n++] = '\n';
    return n;
}

}  // namespace

void TelvorinConsole::OnBnClickedVesk() {
    RunTimedRead(Reader(), GetForm(), [this] { return Ticks(); }, TimedReadKind::RetryLogin);
}

void TelvorinConsole::OnBnClickedVesk2() {
    RunTimedRead(Reader(), GetForm(), [this] { return Ticks(); }, TimedReadKind::NoRetry);
    GetForm().Report("finished");
}

void TelvorinConsole::OnBnClickedNoReply() {}

void TelvorinConsole::OnBnClickedTest() {
    UpdateData(true);
    // Space-separated byte values here, unlike Send, which hands the same
    // field to the library as one hexadecimal text.
    uint8_t command[BRISKOLT_COMMAND_SIZE];
    const int32_t commandLength =
        ParseHexBytes(m_record.m_strApdu, BRISKOLT_COMMAND_SIZE, command, sizeof command);

    std::FILE* log = std::fopen(SoakLogPath().c_str(), "wb");
    if (log == nullptr) {
        GetForm().Report(std::string("Cannot open ") + kSoakLogFileName + " for writing.");
        return;
    }
    std::setvbuf(log, nullptr, _IONBF, 0);  // the loop below writes whole chunks itself

    // Neither the response nor its length is cleared between exchanges.
    uint8_t response[BRISKOLT_RESPONSE_SIZE] = {};
    uint8_t responseLength = 0;
    // Lines are gathered and written a chunk at a time: the log's cost should
    // stay small next to the exchanges it records.
    constexpr size_t kLongestLine = 5 + 3 * sizeof response + 2;  // longer than any failure line
    char chunk[16 * 1024];
    size_t used = 0;
    for (int k = 0; k < kSoakExchanges; ++k) {
        if (sizeof chunk - used < kLongestLine) {
            std::fwrite(chunk, 1, used, log);
            used = 0;
        }
        const ReaderStatus status = Reader().ProExchange(command, commandLength, response, &responseLength);
        if (status != 0) {
            used += static_cast<size_t>(std::snprintf(chunk + used, sizeof chunk - used,
                                                      "%03d: Failed. Status: %02X\r\n", k,
                                                      static_cast<unsigned>(static_cast<uint32_t>(status))));
            break;
        }
        used += FormatSoakLine(chunk + used, k, response, ClampReportedLength(responseLength, sizeof response));
    }
    std::fwrite(chunk, 1, used, log);
    std::fclose(log);
    GetForm().Report("Finish testing");
}

}  // namespace console
