// SPDX-License-Identifier: Apache-2.0
// The command line of telvorin-vreader.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sim/model/card_factory.h"
#include "sim/model/iso7816_app.h"
#include "vreader/engine/reader_profile.h"

namespace vreader {

struct VreaderOptions {
    sim::CardKind card = sim::CardKind{"dual"};
    std::vector<uint8_t> uid;  // empty: the kind's own UID
    uint32_t seed = sim::Iso7816App::kDefaultSeed;  // the card's random source
    std::string host = "127.0.0.1";
    uint16_t port = 35963;
    int latencyMs = 0;
    bool vendorCommands = true;
    std::string profile = "vendor";  // --profile NAME (reader_profile.h)
    int hostileAfter = -1;  // >= 0: malform every APDU answer after that many (hostile_answers.h)
    int leaveAfterFrames = -1;  // >= 0: the card leaves the field after that many frames
    // --pty[=FILE]: a PN532 on a pseudo-terminal instead of vpcd; the slave's
    // path goes to stdout and, when given, to FILE.
    bool pty = false;
    std::string ptyPathFile;
    bool listCards = false;  // --list-cards: print the kinds and stop
    bool help = false;
    bool version = false;
};

// The reader the options describe: the profile, without its vendor set
// under --no-vendor.
ReaderProfile ChosenProfile(const VreaderOptions& options);

// The options, or the message that says what is wrong with them.
std::variant<VreaderOptions, std::string> ParseOptions(const std::vector<std::string>& args);
std::string UsageText();
// The card kinds, one a line: name, a tab, the one-line description.
std::string CardListText();

}  // namespace vreader
