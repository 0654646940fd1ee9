#include "console/report.h"

#include <cstdio>

#include "reader/status_names.h"

namespace console {

std::string StatusText(ReaderStatus status) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Status: %02X", static_cast<unsigned>(static_cast<uint32_t>(status)));
    return buffer;
}

std::string StatusDetail(ReaderStatus status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<uint32_t>(status)));
    if (!reader::IsKnownStatus(status)) {
        return std::string("Status ") + code +
               " is not a status code of any reader library this console knows: the library in use "
               "returned a code of its own.";
    }
    return std::string(reader::StatusName(status)) + " (" + code + "): " + std::string(reader::StatusMeaning(status)) +
           ".";
}

void ReportStatus(Form& form, ReaderStatus status) {
    form.Report(StatusText(status), ReportIcon::Warning, StatusDetail(status));
}

void ReportOutcome(Form& form, ReaderStatus status, const char* successText) {
    if (status != 0) {
        ReportStatus(form, status);
        return;
    }
    form.Report(successText);
}

}  // namespace console
