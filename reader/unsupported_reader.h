// SPDX-License-Identifier: Apache-2.0
// A reader that offers nothing: every operation answers NOT_SUPPORTED. Test
// doubles and partial readers derive from it and override only what they do.
#pragma once

#include "reader/reader_api.h"
#include "reader/reader_status.h"

namespace reader {

// The operations are made from the list, parameter names included; these
// bodies use none of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class UnsupportedReader : public ReaderApi {
public:
#define TELVORIN_UNSUPPORTED_OPERATION(name, params, args) \
    ReaderStatus name params override { return BRISKOLT_NOT_SUPPORTED; }
    BRISKOLT_OPERATIONS(TELVORIN_UNSUPPORTED_OPERATION)
#undef TELVORIN_UNSUPPORTED_OPERATION
};
#pragma GCC diagnostic pop

}  // namespace reader
