// SPDX-License-Identifier: Apache-2.0
// What a reader library declares it offers, for telvorin-run --capabilities.
// A library exports the 25 operations and nothing else, so the declaration
// cannot be asked of a loaded library: the project's own libraries (sim,
// pcsc, nfc) are recognised by where they lie, and their declarations are
// the constants their reader cores check. Any other library, the trace
// library in front of another included, declares nothing.
#pragma once

#include <optional>
#include <string>

#include "reader/capabilities.h"

namespace runner {

std::optional<reader::Capabilities> DeclaredCapabilities(const std::string& libraryPath);

}  // namespace runner
