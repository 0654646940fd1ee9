// SPDX-License-Identifier: Apache-2.0
/* Optional exports a reader library may offer beside the 25 operations.
 *
 * The 25 operations of reader_library.h stay the whole interface a library
 * must export; these are extras for tools (telvorin-run, the trace library)
 * that ask a library loaded by path what it is. A library may lack any of
 * them, as third-party ones do: a caller looks each one up (dlsym) and does
 * without when it is absent.
 *
 * BRISKOLT_OPTIONAL_EXPORTS is their one list, in the form of
 * BRISKOLT_OPERATIONS: X(name, (parameters), (arguments)). */
#pragma once

#include "reader/reader_library.h"

/* ReaderCapabilities: what the library offers, as a text with its
 * terminating zero (reader/capabilities.h reads it):
 *   "firmware-version=yes beep=by-reader led=by-reader eeprom=no value-step=yes" */
#define BRISKOLT_CAPABILITIES_SIZE 128

/* SelectedCardName: the name of the card family selected last (by CardSelect
 * or MifareSelect), with its terminating zero: "NTAG215",
 * "MIFARE Classic 1K". NO_CARD before any card was selected. */
#define BRISKOLT_CARD_NAME_SIZE 64

#define BRISKOLT_OPTIONAL_EXPORTS(X)                                            \
    X(ReaderCapabilities, (char text[BRISKOLT_CAPABILITIES_SIZE]), (text))      \
    X(SelectedCardName, (char name[BRISKOLT_CARD_NAME_SIZE]), (name))

#ifdef __cplusplus
extern "C" {
#endif

#define BRISKOLT_DECLARE_OPTIONAL_EXPORT(name, params, args) BRISKOLT_API ReaderStatus name params;
BRISKOLT_OPTIONAL_EXPORTS(BRISKOLT_DECLARE_OPTIONAL_EXPORT)
#undef BRISKOLT_DECLARE_OPTIONAL_EXPORT

#ifdef __cplusplus
}
#endif
