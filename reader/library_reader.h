// SPDX-License-Identifier: Apache-2.0
// The one adapter from ReaderApi to the shared library's exported functions.
#pragma once

#include "reader/reader_api.h"

namespace reader {

class LibraryReader final : public ReaderApi {
public:
#define TELVORIN_LIBRARY_READER_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_LIBRARY_READER_OPERATION)
#undef TELVORIN_LIBRARY_READER_OPERATION
};

}  // namespace reader
