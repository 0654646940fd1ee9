// SPDX-License-Identifier: Apache-2.0
#include "runner/library_paths.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "reader/card_note/card_note.h"

namespace runner {

namespace {

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

}  // namespace

std::string LibraryPath(const std::string& name, std::string& error) {
    if (name != "sim" && name != "pcsc" && name != "nfc") return name;
    const std::filesystem::path bin = ProgramFolder();
    // Installed: /usr/bin/telvorin-run and /usr/lib/<multiarch>/telvorin/<name>/.
    const std::filesystem::path installed = bin / TELVORIN_RUN_PRIVATE_DIR / name / "libbriskolt.so.1";
    // Build tree: bin/telvorin-run, lib/libbriskolt.so.1 (the simulator) and lib/<name>/.
    const std::filesystem::path built =
        name == "sim" ? bin / ".." / "lib" / "libbriskolt.so.1" : bin / ".." / "lib" / name / "libbriskolt.so.1";
    for (const std::filesystem::path& candidate : {installed, built}) {
        if (access(candidate.c_str(), F_OK) == 0) return candidate.lexically_normal().string();
    }
    error = "the " + name + " reader library is not there (looked for " + installed.lexically_normal().string() +
            " and " + built.lexically_normal().string() + ")";
    return {};
}

std::string CardNotePath() {
    const std::filesystem::path bin = ProgramFolder();
    for (const std::filesystem::path& candidate : {bin / TELVORIN_RUN_PRIVATE_DIR / TELVORIN_CARD_NOTE_SONAME,
                                                   bin / ".." / "lib" / TELVORIN_CARD_NOTE_SONAME}) {
        if (access(candidate.c_str(), F_OK) == 0) return candidate.lexically_normal().string();
    }
    return {};
}

}  // namespace runner
