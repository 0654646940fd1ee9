// SPDX-License-Identifier: Apache-2.0
// A library that offers one operation of the 25: what a broken or foreign
// library looks like to a loader.
#include "reader/reader_library.h"
#include "reader/reader_status.h"

extern "C" __attribute__((visibility("default"))) ReaderStatus GetFirmwareVersion(char*) { return BRISKOLT_OK; }
