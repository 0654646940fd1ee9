// SPDX-License-Identifier: Apache-2.0
#include "runner/declared_capabilities.h"

#include <filesystem>
#include <system_error>

#include "nfc/nfc_capabilities.h"
#include "pcsc/pcsc_capabilities.h"
#include "runner/library_paths.h"
#include "sim/simulator_capabilities.h"

namespace runner {

std::optional<reader::Capabilities> DeclaredCapabilities(const std::string& libraryPath) {
    struct Known {
        const char* name;
        reader::Capabilities declared;
    };
    const Known known[] = {{"sim", sim::kSimulatorCapabilities},
                           {"pcsc", pcsc::kPcscCapabilitiesBeforeConnecting},
                           {"nfc", nfc_reader::kNfcCapabilities}};
    for (const Known& k : known) {
        std::string error;
        const std::string path = LibraryPath(k.name, error);
        std::error_code same;
        if (!path.empty() && std::filesystem::equivalent(path, libraryPath, same)) return k.declared;
    }
    return std::nullopt;
}

}  // namespace runner
