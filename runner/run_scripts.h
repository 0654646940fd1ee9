// SPDX-License-Identifier: Apache-2.0
// Replaying parsed scripts on a reader library: each call made, checked
// against its line's expectation and, with a second library, against that
// library's answer to the same call. What is printed is the reporter's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "reader/reader_api.h"
#include "session_script/execution.h"
#include "session_script/script.h"

namespace runner {

// The library a script is compared against (--against): it answers each
// call with its status and buffers, or fails with a reason.
class OtherReader {
public:
    virtual ~OtherReader() = default;
    virtual bool Run(std::size_t scriptIndex, std::size_t callIndex, ReaderStatus& status,
                     script::CallBuffers& buffers, std::string& error) = 0;
};

struct CallResult {
    const script::Script& script;
    const script::Call& call;
    ReaderStatus status;
    const script::CallBuffers& buffers;
    bool passed;  // the expectation holds (or the line has none)
    // With another library:
    bool compared = false;
    bool same = true;
    ReaderStatus otherStatus = 0;
    const script::CallBuffers* otherBuffers = nullptr;
    // After a select that succeeded: the card family the library noted
    // (reader/card_note/card_note.h); empty where it noted none.
    std::string card{};
};

struct Totals {
    std::size_t calls = 0;     // made
    std::size_t passed = 0;    // expectation held
    std::size_t failed = 0;    // expectation did not hold
    std::size_t unchecked = 0;  // no expectation on the line
    std::size_t differ = 0;    // the two libraries answered differently
    std::size_t notRun = 0;    // after a failure, without --keep-going
    std::string error;         // the other library failed; the run stopped there
};

class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void Called(const CallResult& result) = 0;
    virtual void NotRun(const script::Script&, const script::Call&) {}
};

// Runs every call of every script in order on one loaded library (the
// scripts are one session). Without keepGoing the run stops at the first
// expectation that fails; differences between libraries never stop it.
// With takeSelectedCard (the family the library noted in the card note at
// its last select, reader/card_note/card_note.h; empty for none), each select
// that succeeds is reported with the family.
using TakeSelectedCard = std::function<std::string()>;
Totals RunScripts(const std::vector<script::Script>& scripts, reader::ReaderApi& reader, OtherReader* other,
                  Reporter& reporter, bool keepGoing, const TakeSelectedCard& takeSelectedCard = {});

}  // namespace runner
