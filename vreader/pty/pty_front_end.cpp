// SPDX-License-Identifier: Apache-2.0
#include "vreader/pty/pty_front_end.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "vreader/pty/pn532_pty_server.h"
#include "vreader/pty/pty_port.h"

namespace vreader {

namespace {

bool WritePathFile(const std::string& pathFile, const std::string& slavePath) {
    const std::string temporary = pathFile + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << slavePath << '\n';
        if (!out) {
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, pathFile, error);
    return !error;
}

}  // namespace

int RunPtyFrontEnd(Pn53xEngine& engine, const std::string& pathFile, int stopFd) {
    try {
        PtyPort port;
        std::printf("%s\n", port.SlavePath().c_str());
        std::fflush(stdout);
        if (!pathFile.empty() && !WritePathFile(pathFile, port.SlavePath())) {
            std::fprintf(stderr, "telvorin-vreader: cannot write the pty path to %s\n", pathFile.c_str());
            return 1;
        }
        ServePn532(port, [&engine](std::span<const uint8_t> body) { return engine.Handle(body); }, stopFd);
        return 0;
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "telvorin-vreader: no pseudo-terminal: %s\n", error.what());
        return 1;
    }
}

}  // namespace vreader
