// SPDX-License-Identifier: Apache-2.0
#include "runner/virtual_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace runner {

namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

// Installed: the package's private folder; a build tree: the source's.
std::string Wiring() {
    const fs::path installed = ProgramFolder() / TELVORIN_RUN_PRIVATE_DIR / "virtual_reader.sh";
    if (access(installed.c_str(), R_OK) == 0) return installed.lexically_normal().string();
    return TELVORIN_RUN_SOURCE_WIRING;
}

}  // namespace

std::vector<std::string> WithoutVirtual(int argc, char** argv) {
    std::vector<std::string> kept;
    bool onlyScripts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!onlyScripts && arg == "--virtual") {
            ++i;
        } else if (!onlyScripts && arg.starts_with("--virtual=")) {
            continue;
        } else {
            onlyScripts = onlyScripts || arg == "--";
            kept.emplace_back(arg);
        }
    }
    return kept;
}

void RunOnVirtualReader(const std::string& library, const std::string& card, const std::vector<std::string>& arguments,
                        std::string& error) {
    const fs::path folder = ProgramFolder();
    const std::string self = (folder / "telvorin-run").string();
    const std::string vreader = (folder / "telvorin-vreader").string();
    const std::string wiring = Wiring();
    if (access(vreader.c_str(), X_OK) != 0) {
        error = "the virtual reader is not installed beside telvorin-run (" + vreader + ")";
        return;
    }
    if (access(wiring.c_str(), R_OK) != 0) {
        error = "the --virtual wiring is missing (" + wiring + ")";
        return;
    }
    std::vector<std::string> words{"/bin/sh",
                                   "-c",
                                   ". \"$1\" && telvorin_virtual_start \"$2\" \"$3\" \"$4\" || exit 2\n"
                                   "shift 4\n"
                                   "telvorin_virtual_run \"$@\"",
                                   "telvorin-run",
                                   wiring,
                                   library,
                                   vreader,
                                   card,
                                   self};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    error = "cannot run /bin/sh: " + std::string(std::strerror(errno));
}

}  // namespace runner
