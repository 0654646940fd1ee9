// SPDX-License-Identifier: Apache-2.0
#include "app/session_origin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// The simulator's default card, when BRISKOLT_SIM_CARD is unset or empty;
// the virtual reader's too.
constexpr const char* kDefaultCard = "dual";

// Each library lies in a folder named after it (lib/pcsc/, .../telvorin/nfc/,
// .../trace/); the simulator is the build tree's lib/ or the package's sim/.
std::string FolderName(const std::string& library) {
    return std::filesystem::path(library).parent_path().filename().string();
}

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string Value(const EnvironmentLookup& environment, const char* name) {
    const char* value = environment(name);
    return value != nullptr ? value : "";
}

}  // namespace

script::SessionHeader SessionOrigin(const std::string& library, const EnvironmentLookup& environment) {
    script::SessionHeader origin;
    origin.library = library;
    std::string wire = FolderName(library);
    // The trace library passes each call on to its target.
    if (wire == "trace") wire = FolderName(Value(environment, "BRISKOLT_TRACE_TARGET"));
    if (wire == "pcsc") origin.reader = Value(environment, "BRISKOLT_PCSC_READER");
    if (wire == "nfc") origin.reader = Value(environment, "BRISKOLT_NFC_DEVICE");

    if (const char* virtualCard = environment(kVirtualCardVariable)) {
        origin.card = *virtualCard != '\0' ? LowerCase(virtualCard) : kDefaultCard;
    } else if (wire != "pcsc" && wire != "nfc") {
        const std::string simCard = Value(environment, "BRISKOLT_SIM_CARD");
        origin.card = simCard.empty() ? kDefaultCard : LowerCase(simCard);
    }
    return origin;
}

script::SessionHeader ThisSessionOrigin() {
    std::string library;
    // Looked up by name: the address of the function itself could be the
    // program's own stub for it.
    Dl_info info{};
    if (void* function = dlsym(RTLD_DEFAULT, "GetFirmwareVersion"); function != nullptr &&
                                                                     dladdr(function, &info) != 0 &&
                                                                     info.dli_fname != nullptr) {
        library = info.dli_fname;
    }
    return SessionOrigin(library, [](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}
