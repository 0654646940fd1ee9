// SPDX-License-Identifier: Apache-2.0
#include "vreader/hostile_answers.h"

namespace vreader {

void HostileAnswers::Apply(std::vector<uint8_t>& answer) {
    if (honestLeft_ > 0) {
        --honestLeft_;
        return;
    }
    switch (next_++ % 3) {
    case 0:  // short: not even a status word
        answer.resize(answer.empty() ? 0 : 1);
        break;
    case 1:  // over-long: filler before the status word
        answer.insert(answer.size() >= 2 ? answer.end() - 2 : answer.begin(),
                      answer.size() < kOverLongSize ? kOverLongSize - answer.size() : 1, 0xEE);
        break;
    default:  // wrong status word
        answer.resize(answer.size() >= 2 ? answer.size() - 2 : 0);
        answer.insert(answer.end(), {0x6F, 0x00});
        break;
    }
}

}  // namespace vreader
