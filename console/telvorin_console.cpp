// SPDX-License-Identifier: Apache-2.0
#include "console/telvorin_console.h"

#include <chrono>

#include "console/data_exchange.h"

namespace console {

uint32_t SteadyTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TelvorinConsole::TelvorinConsole(reader::ReaderApi& reader, Form& form, TickSource ticks,
                                 std::filesystem::path logFolder)
    : m_reader(reader), m_form(form), m_ticks(std::move(ticks)), m_logFolder(std::move(logFolder)) {}

bool TelvorinConsole::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) return PullForm(m_form, m_record);
    PushForm(m_form, m_record);
    return true;
}

void TelvorinConsole::ApplyOpenedDefaultsAndPush() {
    ApplyOpenedDefaults(m_record);
    UpdateData(false);
}

}  // namespace console
