// SPDX-License-Identifier: Apache-2.0
// A form whose every answer comes from the fuzz input: texts that are huge,
// signed, non-ASCII or hold NUL bytes, and any list or radio index, far
// outside the lists included. What the console writes to it is dropped.
#pragma once

#include <string>

#include "console/form.h"
#include "fuzz/support/fuzz_input.h"

namespace fuzz {

class HostileForm : public console::Form {
public:
    explicit HostileForm(FuzzInput& input) : input_(input) {}

    std::string GetText(int) const override {
        switch (input_.Byte() & 3) {
        case 0: return input_.Text(64);
        case 1: {  // huge: a short piece repeated up to half a megabyte
            const std::string piece = input_.Text(8);
            const size_t times = input_.Uint16();
            std::string text;
            text.reserve(piece.size() * times);
            for (size_t i = 0; i < times; ++i) text += piece;
            return text;
        }
        case 2: return std::string(input_.Uint16() % 4096, static_cast<char>(input_.Byte()));
        default: return {};
        }
    }
    void SetText(int, const std::string& text) override { lastText_ = text; }
    int GetListIndex(int) const override { return input_.Int32(); }
    void SetListIndex(int, int) override {}
    void ClearList(int) override {}
    void AddListItem(int, const std::string&) override {}
    int GetRadioIndex(int) const override { return input_.Int32(); }
    void SetRadioIndex(int, int) override {}
    void FocusAndSelect(int) override {}
    void EnableControl(int, bool) override {}
    void Report(const std::string& text, console::ReportIcon, const std::string&) override { lastText_ = text; }

private:
    FuzzInput& input_;
    std::string lastText_;
};

}  // namespace fuzz
