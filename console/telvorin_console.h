// SPDX-License-Identifier: Apache-2.0
// The console: the state record and every command of the form, each run by
// the handler named after its control. The window that shows the form owns a
// console and routes control events to it; the console reaches the form only
// through Form and the reader only through ReaderApi.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "console/form.h"
#include "reader/reader_api.h"
#include "console/state_record.h"

namespace console {

// A millisecond tick count that may wrap, for the timed diagnostics.
using TickSource = std::function<uint32_t()>;
uint32_t SteadyTickCount();

// The soak test's log, created afresh in the log folder on each run.
inline constexpr const char* kSoakLogFileName = "a.txt";

class TelvorinConsole {
public:
    // logFolder receives the soak test's log; empty means the working
    // directory, wherever it is when the test runs.
    TelvorinConsole(reader::ReaderApi& reader, Form& form, TickSource ticks = SteadyTickCount,
                    std::filesystem::path logFolder = {});
    ~TelvorinConsole() = default;

    TelvorinConsole(const TelvorinConsole&) = delete;
    TelvorinConsole& operator=(const TelvorinConsole&) = delete;

    // true pulls the form into the record (returns whether every field could
    // be read); false pushes the record into the form (returns true).
    bool UpdateData(bool saveAndValidate = true);

    // Sets the values the form opens with and pushes them.
    void ApplyOpenedDefaultsAndPush();

    // The state record, as the last pull, push or command left it.
    const StateRecord& Record() const { return m_record; }
    // Where the soak test writes its log.
    std::filesystem::path SoakLogPath() const { return m_logFolder / kSoakLogFileName; }

    // Card activation and addressing mode.
    void OnBnClickedRequest();
    void OnBnClickedSelect();
    void OnBnClickedHalt();
    void OnCbnSelchangeSector();

    // Sector login, key change, block read and write.
    void OnBnClickedLogin();
    void OnBnClickedChangeKey();
    void OnBnClickedRead();
    void OnBnClickedWrite();

    // Value blocks.
    void OnBnClickedReadValue();
    void OnBnClickedWriteValue();
    void OnBnClickedIncrement();
    void OnBnClickedDecrement();

    // ISO 14443-4.
    void OnBnClickedGetAts();
    void OnBnClickedSend();
    void OnBnClickedDeselect();

    // The reader itself.
    void OnBnClickedVersion();
    void OnBnClickedPowerUp();
    void OnBnClickedPowerDown();
    void OnBnClickedBeep();
    void OnBnClickedRepeatBeep();
    void OnBnClickedLed();

    // The reader's EEPROM.
    void OnBnClickedEepromRead();
    void OnBnClickedEepromWrite();

    // Hidden diagnostics.
    void OnBnClickedVesk();
    void OnBnClickedVesk2();
    void OnBnClickedNoReply();
    void OnBnClickedTest();

private:
    reader::ReaderApi& Reader() { return m_reader; }
    Form& GetForm() { return m_form; }
    uint32_t Ticks() { return m_ticks(); }

    StateRecord m_record;
    reader::ReaderApi& m_reader;
    Form& m_form;
    TickSource m_ticks;
    std::filesystem::path m_logFolder;
};

}  // namespace console
