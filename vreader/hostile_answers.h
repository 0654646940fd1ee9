// SPDX-License-Identifier: Apache-2.0
// The virtual reader's hostile mode: after a number of honest answers, every
// APDU answer is malformed, in turn cut to its first byte (no status word),
// grown past the 258 bytes a short APDU can bring back, or given the status
// word 6F 00 in place of its own. A client must show a failure for each and
// carry on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vreader {

class HostileAnswers {
public:
    // What an over-long answer grows to (longer ones grow by a byte).
    static constexpr size_t kOverLongSize = 300;

    explicit HostileAnswers(int honestAnswers) : honestLeft_(honestAnswers) {}

    // Malforms answer in place, once the honest answers are used up.
    void Apply(std::vector<uint8_t>& answer);

private:
    int honestLeft_;
    int next_ = 0;  // which malformation comes next
};

}  // namespace vreader
