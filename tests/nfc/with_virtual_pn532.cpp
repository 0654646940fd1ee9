// SPDX-License-Identifier: Apache-2.0
// with_virtual_pn532 CARD COMMAND [ARGS...]: runs the command while a virtual
// reader's PN532 with that card sits on its own pty, with LIBNFC_AUTO_SCAN,
// LIBNFC_DEVICE and BRISKOLT_NFC_DEVICE pointing at it (VirtualPn532: the
// --virtual wiring); then stops the reader. Exits with the command's status
// (1 when the reader does not come up, with the reason on stderr).
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

#include "tests/nfc/virtual_pn532.h"

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Usage: with_virtual_pn532 CARD COMMAND [ARGS...]\n");
        return 2;
    }
    try {
        nfc_test::VirtualPn532 pn532(argv[1]);
        pid_t child = -1;
        if (posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
            std::fprintf(stderr, "with_virtual_pn532: cannot run %s\n", argv[2]);
            return 1;
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "with_virtual_pn532: %s\n", error.what());
        return 1;
    }
}
