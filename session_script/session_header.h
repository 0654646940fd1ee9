// SPDX-License-Identifier: Apache-2.0
// What a saved session says of where it was recorded: the reader library,
// the reader and its firmware, the card kind and what a select found. The
// header is comment lines at the top of the script ("# card: ntag213"), so
// the parser skips them as any comment and a script without them stays
// valid; telvorin-run reads the card kind back to give the simulator that
// card.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace script {

struct SessionHeader {
    std::string library;   // the reader library's file
    std::string reader;    // the reader's name or device, where known
    std::string firmware;  // what GetFirmwareVersion answered, once it was asked
    std::string card;      // the card kind, as the card registry names it, where known
    std::string selected;  // the outputs of the last successful CardSelect
};

// One "# key: value" line for each field that is known, in the order above.
// A value's control characters become '?', so that each stays one line.
std::string HeaderText(const SessionHeader& header);

// The card kind the header names, and on which line (1-based).
struct HeaderCard {
    std::string card;       // empty when the script names none
    std::size_t line = 0;
};

// Reads the comment lines before the script's first call; a later comment
// is not part of the header.
HeaderCard ReadHeaderCard(std::string_view text);

}  // namespace script
