#include "console/report.h"

#include <cstdio>

namespace console {

std::string StatusText(ReaderStatus status) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Status: %02X", static_cast<unsigned>(static_cast<uint32_t>(status)));
    return buffer;
}

void ReportStatus(Form& form, ReaderStatus status) { form.Report(StatusText(status)); }

void ReportOutcome(Form& form, ReaderStatus status, const char* successText) {
    if (status != 0) {
        ReportStatus(form, status);
        return;
    }
    form.Report(successText);
}

}  // namespace console
