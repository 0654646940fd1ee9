// SPDX-License-Identifier: Apache-2.0
// --virtual CARD: telvorin-run runs again, without --virtual, as the child of
// the --virtual wiring that ./run and the launcher use too
// (vreader/virtual_reader.sh, installed beside the libraries): it starts the
// virtual reader holding CARD (for pcsc behind a private pcscd, for nfc as a
// PN532 on a pseudo-terminal), points the library at it, passes SIGTERM and
// SIGINT on to the run and stops what it started when the run ends.
#pragma once

#include <string>
#include <vector>

namespace runner {

// Replaces this process by the wiring running this program with arguments
// (which hold no --virtual); returns only when it cannot, with error.
// library is the one the virtual reader serves: pcsc or nfc.
void RunOnVirtualReader(const std::string& library, const std::string& card, const std::vector<std::string>& arguments,
                        std::string& error);

// The arguments without --virtual and its value.
std::vector<std::string> WithoutVirtual(int argc, char** argv);

}  // namespace runner
