// Commands whose bodies are still being written; each does nothing yet.
#include "telvorin_console.h"

namespace console {

void TelvorinConsole::OnBnClickedLogin() {}
void TelvorinConsole::OnBnClickedChangeKey() {}
void TelvorinConsole::OnBnClickedRead() {}
void TelvorinConsole::OnBnClickedWrite() {}
void TelvorinConsole::OnBnClickedReadValue() {}
void TelvorinConsole::OnBnClickedWriteValue() {}
void TelvorinConsole::OnBnClickedIncrement() {}
void TelvorinConsole::OnBnClickedDecrement() {}
void TelvorinConsole::OnBnClickedGetAts() {}
void TelvorinConsole::OnBnClickedSend() {}
void TelvorinConsole::OnBnClickedDeselect() {}
void TelvorinConsole::OnBnClickedVersion() {}
void TelvorinConsole::OnBnClickedPowerUp() {}
void TelvorinConsole::OnBnClickedPowerDown() {}
void TelvorinConsole::OnBnClickedBeep() {}
void TelvorinConsole::OnBnClickedRepeatBeep() {}
void TelvorinConsole::OnBnClickedLed() {}
void TelvorinConsole::OnBnClickedEepromRead() {}
void TelvorinConsole::OnBnClickedEepromWrite() {}
void TelvorinConsole::OnBnClickedVesk() {}
void TelvorinConsole::OnBnClickedVesk2() {}
void TelvorinConsole::OnBnClickedNoReply() {}
void TelvorinConsole::OnBnClickedTest() {}

}  // namespace console
