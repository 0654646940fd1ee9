// SPDX-License-Identifier: Apache-2.0
#include "fuzz/nfc/chip_answers.h"

#include "reader/pn53x/pn53x.h"

namespace fuzz {

std::vector<uint8_t> ChipAnswers::Answer(std::span<const uint8_t> frame) {
    std::vector<uint8_t> answer = engine_.Handle(frame);
    // Mostly the engine's answer, so that a session gets somewhere.
    if (input_.Byte() >= 0xE0) {
        answer = Spoil(std::move(answer));
    }
    if (answer.empty()) {
        answer.push_back(pn53x::kErrorFrame);  // an empty body would frame as an ACK
    }
    return answer;
}

std::vector<uint8_t> ChipAnswers::Spoil(std::vector<uint8_t> answer) {
    auto bytes = [this](size_t maxLength) {
        const std::string text = input_.Text(maxLength);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    switch (input_.Byte() & 7) {
    case 0:
        return {pn53x::kErrorFrame};
    case 1:  // the right head, any data
        answer.resize(std::min<size_t>(answer.size(), 2));
        for (const uint8_t b : bytes(64)) answer.push_back(b);
        return answer;
    case 2:  // cut short
        answer.resize(answer.empty() ? 0 : input_.Byte() % answer.size());
        return answer;
    case 3:  // another status byte (InDataExchange, InCommunicateThru, InListPassiveTarget's count)
        if (answer.size() > 2) answer[2] = input_.Byte();
        return answer;
    case 4:  // another answer code
        if (answer.size() > 1) answer[1] = input_.Byte();
        return answer;
    case 5:  // grown
        for (const uint8_t b : bytes(32)) answer.push_back(b);
        return answer;
    case 6:  // past what a normal frame holds
        answer.resize(answer.size() + 255 + input_.Byte(), input_.Byte());
        return answer;
    default:
        return bytes(300);
    }
}

}  // namespace fuzz
