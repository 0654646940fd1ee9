// SPDX-License-Identifier: Apache-2.0
// telvorin-run's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace runner {

struct Options {
    std::string reader = "sim";  // sim, pcsc, nfc or a library's path
    std::string against;         // empty: no comparison
    std::string junit;           // empty: no JUnit file
    bool keepGoing = false;
    std::string virtualCard;     // --virtual CARD: the virtual reader behind pcsc or nfc
    std::vector<std::string> scripts;
    bool capabilities = false;  // print what the --reader library offers, run nothing
    bool help = false;
    bool version = false;
};

// Empty error on success; otherwise what is wrong with the command line.
Options ParseOptions(int argc, char** argv, std::string& error);

std::string Usage();

}  // namespace runner
