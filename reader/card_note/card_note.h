/* SPDX-License-Identifier: Apache-2.0 */
/* The card note: where this project's reader libraries leave the family of
 * the card they selected last, for the tools that load them (the trace
 * library, telvorin-run).
 *
 * A reader library exports the 25 operations and nothing else, and no
 * operation's output names a family (SAK 00 covers every Type 2 family). So
 * the note is a small library of its own, libtelvorin-card-note.so.1, which
 * the tools load; a reader core writes to it only when it is loaded
 * (card_note_access.h): in the console without a tool nothing changes.
 *
 * Notes are kept per library: "inLibrary" is any address inside the reader
 * library (or program) concerned, a function of it or a variable; the note
 * finds that library's load address (dladdr). A tool passes an address it
 * got from the library with dlsym. */
#pragma once

#include <stddef.h>

#define TELVORIN_CARD_NOTE_SONAME "libtelvorin-card-note.so.1"

/* A family name is at most this many bytes, its terminating zero included. */
#define TELVORIN_CARD_NOTE_SIZE 64

#ifdef __cplusplus
extern "C" {
#endif

/* The library holding inLibrary selected a card of this family; null or ""
 * when its select failed. Replaces what was noted before. */
__attribute__((visibility("default"))) void TelvorinNoteSelectedCard(const void *inLibrary, const char *family);

/* Copies the family noted for the library holding inLibrary into family
 * (at most size - 1 bytes and a terminating zero) and forgets it, so that a
 * note is read once, by the select it belongs to. Returns the number of
 * bytes copied: 0 when nothing was noted. */
__attribute__((visibility("default"))) size_t TelvorinTakeSelectedCard(const void *inLibrary, char *family,
                                                                         size_t size);

#ifdef __cplusplus
}
#endif
