// SPDX-License-Identifier: Apache-2.0
#include "reader/library_reader.h"

namespace reader {

#define TELVORIN_LIBRARY_READER_OPERATION(name, params, args) \
    ReaderStatus LibraryReader::name params { return ::name args; }
BRISKOLT_OPERATIONS(TELVORIN_LIBRARY_READER_OPERATION)
#undef TELVORIN_LIBRARY_READER_OPERATION

}  // namespace reader
