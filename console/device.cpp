// SPDX-License-Identifier: Apache-2.0
// The reader itself: firmware version, power, buzzer and LED.
#include <cstring>

#include "console/report.h"
#include "console/telvorin_console.h"

namespace console {

void TelvorinConsole::OnBnClickedVersion() {
    char version[BRISKOLT_VERSION_SIZE] = {};
    const ReaderStatus status = Reader().GetFirmwareVersion(version);
    if (status != 0) {
        ReportStatus(GetForm(), status);
        return;
    }
    GetForm().Report("Firmware Version: " + std::string(version, strnlen(version, sizeof version)));
}

void TelvorinConsole::OnBnClickedPowerUp() {
    ReportOutcome(GetForm(), Reader().ReaderPowerUp(), "Power up the Mifare Reader successfully.");
}

void TelvorinConsole::OnBnClickedPowerDown() {
    ReportOutcome(GetForm(), Reader().ReaderPowerDown(), "Power down the Mifare Reader successfully.");
}

void TelvorinConsole::OnBnClickedBeep() {
    UpdateData(true);
    ReportOutcome(GetForm(), Reader().ReaderBeep(m_record.m_nBeepMs), "Beep success");
}

void TelvorinConsole::OnBnClickedRepeatBeep() {
    UpdateData(true);
    // Only the count's low 8 bits reach the reader; the durations go whole.
    const auto count = static_cast<uint8_t>(m_record.m_nBeepCount);
    ReportOutcome(GetForm(), Reader().ReaderBeepRepeat(count, m_record.m_nBeepOnMs, m_record.m_nBeepOffMs),
                  "Beep success");
}

void TelvorinConsole::OnBnClickedLed() {
    UpdateData(true);
    // "On" is the group's first button; "Off" or no choice at all switches the
    // LED off and ignores the value field.
    const bool on = m_record.m_nLedState == 0;
    const ReaderStatus status =
        on ? Reader().ReaderSetLed(1, m_record.m_nLedValue) : Reader().ReaderSetLed(0, 0);
    ReportOutcome(GetForm(), status, "Set LED successfully.");
}

}  // namespace console
