// SPDX-License-Identifier: Apache-2.0
// A reader that answers whatever the fuzz input says: any status, output
// buffers filled with any bytes (unterminated texts included), any reported
// length. It writes only within the buffers reader_library.h declares, and
// reads every input buffer the console hands it to its full declared (or
// stated) length, as a library may: a console buffer shorter than the
// contract shows at once under AddressSanitizer.
#pragma once

#include "fuzz/support/fuzz_input.h"
#include "reader/reader_api.h"

namespace fuzz {

class LyingReader : public reader::ReaderApi {
public:
    explicit LyingReader(FuzzInput& input) : input_(input) {}

#define FUZZ_LYING_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(FUZZ_LYING_OPERATION)
#undef FUZZ_LYING_OPERATION

    // ProExchange calls answered since the last reset, and whether the last
    // one failed: what the soak test's log must show.
    int exchanges = 0;
    bool lastExchangeFailed = false;

private:
    // Mostly success, so that the console goes on to read the outputs.
    ReaderStatus Status();
    // Fills an output buffer: input bytes, all 0xFF (no terminator), or left as is.
    void Lie(void* out, size_t size);
    uint8_t Length() { return input_.Byte(); }
    // Reads size bytes of a buffer the console passed in.
    void Take(const void* in, size_t size);

    FuzzInput& input_;
    unsigned sink_ = 0;
};

}  // namespace fuzz
