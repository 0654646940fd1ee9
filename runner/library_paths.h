// SPDX-License-Identifier: Apache-2.0
// Where the reader libraries are: beside telvorin-run in the build tree
// (bin/ and lib/), or in the package's private folder when installed.
#pragma once

#include <string>

namespace runner {

// sim, pcsc and nfc name the project's libraries; anything else is a path.
// Returns the path to load, or empty with error when a named library is not
// there.
std::string LibraryPath(const std::string& name, std::string& error);

// The card note (reader/card_note/card_note.h): in the package's private
// folder, or in lib/ of the build tree; empty when neither holds it.
std::string CardNotePath();

}  // namespace runner
