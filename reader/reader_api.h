// SPDX-License-Identifier: Apache-2.0
// The console's view of the reader library: one virtual per operation, with
// the same names and arguments as the C interface, so that tests can put a
// fake where the real library would be.
#pragma once

#include "reader/reader_library.h"

namespace reader {

class ReaderApi {
public:
    virtual ~ReaderApi() = default;

#define TELVORIN_READER_API_OPERATION(name, params, args) virtual ReaderStatus name params = 0;
    BRISKOLT_OPERATIONS(TELVORIN_READER_API_OPERATION)
#undef TELVORIN_READER_API_OPERATION
};

}  // namespace reader
