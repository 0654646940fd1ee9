// SPDX-License-Identifier: Apache-2.0
#include "reader/pn53x/answers.h"

#include "reader/pn53x/pn53x.h"

namespace pn53x {
namespace {

constexpr uint8_t kIso14443_4Sak = 0x20;

bool ValidUidLength(size_t n) { return n == 4 || n == 7 || n == 10; }

}  // namespace

std::vector<uint8_t> InListPassiveTargetAnswer(std::span<const TypeATarget> targets) {
    std::vector<uint8_t> a{kChipFrame, AnswerCode(kInListPassiveTarget), static_cast<uint8_t>(targets.size())};
    for (const TypeATarget& t : targets) {
        a.insert(a.end(), {t.number, static_cast<uint8_t>(t.atqa >> 8), static_cast<uint8_t>(t.atqa & 0xFF), t.sak,
                           static_cast<uint8_t>(t.uid.size())});
        a.insert(a.end(), t.uid.begin(), t.uid.end());
        a.insert(a.end(), t.ats.begin(), t.ats.end());
    }
    return a;
}

std::optional<std::vector<TypeATarget>> DecodeInListPassiveTarget(std::span<const uint8_t> a) {
    if (a.size() < 3 || a[0] != kChipFrame || a[1] != AnswerCode(kInListPassiveTarget)) {
        return std::nullopt;
    }
    std::vector<TypeATarget> targets;
    size_t at = 3;
    for (uint8_t i = 0; i < a[2]; ++i) {
        if (a.size() < at + 5) {
            return std::nullopt;
        }
        TypeATarget t;
        t.number = a[at];
        t.atqa = static_cast<uint16_t>((a[at + 1] << 8) | a[at + 2]);
        t.sak = a[at + 3];
        const size_t uidLength = a[at + 4];
        at += 5;
        if (!ValidUidLength(uidLength) || a.size() < at + uidLength) {
            return std::nullopt;
        }
        t.uid.assign(a.begin() + static_cast<std::ptrdiff_t>(at), a.begin() + static_cast<std::ptrdiff_t>(at + uidLength));
        at += uidLength;
        if ((t.sak & kIso14443_4Sak) != 0 && at < a.size()) {
            const size_t tl = a[at];
            if (tl == 0 || a.size() < at + tl) {
                return std::nullopt;  // TL must count the ATS within the answer
            }
            t.ats.assign(a.begin() + static_cast<std::ptrdiff_t>(at), a.begin() + static_cast<std::ptrdiff_t>(at + tl));
            at += tl;
        }
        targets.push_back(std::move(t));
    }
    if (at != a.size()) {
        return std::nullopt;  // bytes no target accounts for
    }
    return targets;
}

std::optional<uint8_t> AnswerError(std::span<const uint8_t> answer, size_t offset) {
    if (answer.size() <= offset) {
        return std::nullopt;
    }
    return ErrorCode(answer[offset]);
}

}  // namespace pn53x
