// SPDX-License-Identifier: Apache-2.0
/* Selects the card through whichever libbriskolt.so.1 the loader finds (the
 * console's way: LD_LIBRARY_PATH over the simulator) and prints its UID and
 * SAK, or the status. */
#include <stdio.h>

#include "reader/reader_library.h"

int main(void) {
    uint8_t uid[BRISKOLT_CARD_UID_SIZE];
    uint8_t sak = 0;
    uint8_t length = 0;
    const ReaderStatus status = CardSelect(uid, &sak, &length);
    if (status != 0) {
        printf("status %02X\n", (unsigned)status);
        return 1;
    }
    printf("uid");
    for (uint8_t i = 0; i < length && i < sizeof uid; ++i) printf(" %02X", uid[i]);
    printf(" sak %02X\n", sak);
    return 0;
}
