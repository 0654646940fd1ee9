// SPDX-License-Identifier: Apache-2.0
// Sequences of the 25 operations against any ReaderApi, with arguments chosen
// by the fuzz input. Every buffer is allocated at exactly the size
// reader_library.h declares (AddressSanitizer sees one byte too many), and
// every answer is checked against the header's promises: a status from the
// table, reported lengths within their buffers, texts terminated, and a null
// pointer refused.
#pragma once

#include "fuzz/support/fuzz_input.h"
#include "reader/reader_api.h"

namespace fuzz {

struct SequenceOptions {
    // The card behind the reader tells the truth (the simulated reader): its
    // answers can be held to what a real card does too (value arithmetic,
    // an ATS led by its length byte, SW1 SW2 in every answer). Off for a
    // reader whose card and transport the input controls.
    bool honestCard = true;
    // On an honest card, every answer to an APDU ends with SW1 SW2. Off for
    // a DESFire: a command in its native framing is answered with its status
    // byte first and no status word.
    bool statusWords = true;
    // A null pointer is refused with BAD_ARGUMENT before anything else (the
    // simulated reader's order). Off: it is only never answered with OK (a
    // library may answer NOT_SUPPORTED for an operation it never offers).
    bool nullRefusedFirst = true;
    int maxOperations = 64;
};

// Runs operations, one chosen by each input byte, until the input ends or
// maxOperations have run. A broken promise aborts (fuzz_check.h).
void RunOperationSequence(reader::ReaderApi& reader, FuzzInput& input, const SequenceOptions& options);

}  // namespace fuzz
