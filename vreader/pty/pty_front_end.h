// SPDX-License-Identifier: Apache-2.0
// The virtual reader's serial front end as a whole: a PN532 on a new
// pseudo-terminal, over the PN53x engine and one card, until a stop signal.
#pragma once

#include <string>

#include "vreader/engine/pn53x_engine.h"

namespace vreader {

// Prints the slave path on stdout (one line) and, when pathFile is not
// empty, writes it there too (whole, by rename, so a reader never sees half
// a path). Serves until stopFd is readable. Returns the exit status.
int RunPtyFrontEnd(Pn53xEngine& engine, const std::string& pathFile, int stopFd);

}  // namespace vreader
