// SPDX-License-Identifier: Apache-2.0
// A pseudo-terminal pair for the serial front end: the master side is the
// chip's end of the line, the slave path is what a host opens as its serial
// port. The slave stays open here too: without a holder, reading the master
// fails (EIO) whenever no host has the port open.
#pragma once

#include <string>

namespace vreader {

class PtyPort {
public:
    // Throws std::system_error when no pseudo-terminal can be made.
    PtyPort();
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace vreader
