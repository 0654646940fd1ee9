// SPDX-License-Identifier: Apache-2.0
// The status convention: a failing ReaderStatus is shown, never interpreted.
#pragma once

#include <string>

#include "console/form.h"
#include "reader/reader_library.h"

namespace console {

// "Status: %02X" with the whole 32-bit value as unsigned hexadecimal.
std::string StatusText(ReaderStatus status);
// The status's name and meaning from the one status list, or that the code
// is in no list: the detail of every status report.
std::string StatusDetail(ReaderStatus status);
void ReportStatus(Form& form, ReaderStatus status);
// The fixed success sentence on status 0, the status report otherwise.
void ReportOutcome(Form& form, ReaderStatus status, const char* successText);

}  // namespace console
