// SPDX-License-Identifier: Apache-2.0
// A console form for benchmarks: nothing shown, every field kept.
#pragma once

#include <map>
#include <string>

#include "console/form.h"

namespace bench {

// A form that shows nothing: fields hold what was pushed, reports are only
// remembered.
class SilentForm : public console::Form {
public:
    std::string lastReport;
    int reportCount = 0;

    std::string GetText(int id) const override {
        const auto it = texts_.find(id);
        return it == texts_.end() ? std::string{} : it->second;
    }
    void SetText(int id, const std::string& text) override { texts_[id] = text; }
    int GetListIndex(int) const override { return 0; }
    void SetListIndex(int, int) override {}
    void ClearList(int) override {}
    void AddListItem(int, const std::string&) override {}
    int GetRadioIndex(int) const override { return 0; }
    void SetRadioIndex(int, int) override {}
    void FocusAndSelect(int) override {}
    void EnableControl(int, bool) override {}
    void Report(const std::string& text, console::ReportIcon, const std::string&) override {
        lastReport = text;
        ++reportCount;
    }

private:
    std::map<int, std::string> texts_;
};

}  // namespace bench
