// SPDX-License-Identifier: Apache-2.0
#include "console/report.h"

#include <cstdio>

#include "reader/status_names.h"

namespace console {

std::string StatusText(ReaderStatus status) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Status: %02X", static_cast<unsigned>(static_cast<uint32_t>(status)));
    return buffer;
}

namespace {

// What the operator can do about a status, where one thing clearly helps.
const char* Remedy(ReaderStatus status) {
    switch (status) {
    case BRISKOLT_NO_CARD:
        return "Put a card on the reader, then press Select.";
    case BRISKOLT_WRONG_STATE:
        return "Select the card first (Select, or Request after a Halt).";
    case BRISKOLT_NOT_AUTHENTICATED:
        return "Log in to the block's sector first (Login, with its key).";
    case BRISKOLT_PCSC_NO_SERVICE:
        return "Start it (sudo systemctl start pcscd, or sudo pcscd without systemd), then press Select.";
    default:
        return nullptr;
    }
}

}  // namespace

std::string StatusDetail(ReaderStatus status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<uint32_t>(status)));
    if (!reader::IsKnownStatus(status)) {
        return std::string("Status ") + code +
               " is not a status code of any reader library this console knows: the library in use "
               "returned a code of its own.";
    }
    std::string detail =
        std::string(reader::StatusName(status)) + " (" + code + "): " + std::string(reader::StatusMeaning(status)) + ".";
    if (const char* remedy = Remedy(status)) detail += std::string(" ") + remedy;
    return detail;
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
