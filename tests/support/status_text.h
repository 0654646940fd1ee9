// SPDX-License-Identifier: Apache-2.0
// A status as its name, for test expectations: a mismatch then reads
// "BRISKOLT_NO_CARD vs BRISKOLT_OK" rather than two numbers.
#pragma once

#include <string>

#include "reader/reader_status.h"
#include "reader/status_names.h"

namespace testing_support {

inline std::string StatusText(ReaderStatus s) { return std::string(reader::StatusName(s)); }

}  // namespace testing_support
