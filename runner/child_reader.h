// SPDX-License-Identifier: Apache-2.0
// The --against library in a process of its own: forked once the scripts
// are read and before any library is loaded, it loads its library, then
// makes each call the parent asks for and sends back the status and the
// buffers. Two libraries never share a process, so two copies of one
// library, or a trace library and the simulator it wraps, each keep their
// own state, and a library that crashes ends only its own process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "runner/run_scripts.h"

namespace runner {

class ChildReader final : public OtherReader {
public:
    ChildReader() = default;
    ~ChildReader() override;
    ChildReader(const ChildReader&) = delete;
    ChildReader& operator=(const ChildReader&) = delete;

    // Forks the child, which loads path. False with error (the loader's
    // reason) when it cannot start or load.
    bool Start(const std::vector<script::Script>& scripts, const std::string& path, std::string& error);

    bool Run(std::size_t scriptIndex, std::size_t callIndex, ReaderStatus& status, script::CallBuffers& buffers,
             std::string& error) override;

private:
    std::string Ended();

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

}  // namespace runner
