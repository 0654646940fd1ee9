// SPDX-License-Identifier: Apache-2.0
// Prints the firmware version of whichever reader library the loader found.
#include <cstdio>

#include "reader/reader_library.h"

int main() {
    char version[25] = {};
    const ReaderStatus status = GetFirmwareVersion(version);
    if (status != 0) {
        std::printf("status %d\n", static_cast<int>(status));
        return 1;
    }
    std::printf("%s\n", version);
    return 0;
}
