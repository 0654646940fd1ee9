// SPDX-License-Identifier: Apache-2.0
// A form held in maps, for console tests: every report and every change is
// also logged in order, so tests can see what happened before what.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/form.h"

namespace testing_support {

struct FakeList {
    std::vector<std::string> items;
    int selected = -1;
};

class FakeForm : public console::Form {
public:
    std::map<int, std::string> texts;
    std::map<int, FakeList> lists;
    std::map<int, int> radios;  // first button ID -> marked position
    std::map<int, bool> enabled;
    int focused = 0;
    std::vector<std::string> reports;
    std::vector<console::ReportIcon> reportIcons;
    std::vector<std::string> reportDetails;
    std::vector<std::string> log;  // "report:<text>", "clear:<id>", "enable:<id>=<0|1>", "push"...

    std::string GetText(int id) const override {
        auto it = texts.find(id);
        return it == texts.end() ? std::string{} : it->second;
    }
    void SetText(int id, const std::string& text) override { texts[id] = text; }
    int GetListIndex(int id) const override {
        auto it = lists.find(id);
        return it == lists.end() ? -1 : it->second.selected;
    }
    void SetListIndex(int id, int index) override {
        FakeList& list = lists[id];
        list.selected = index >= 0 && index < static_cast<int>(list.items.size()) ? index : -1;
    }
    void ClearList(int id) override {
        lists[id] = FakeList{};
        log.push_back("clear:" + std::to_string(id));
    }
    void AddListItem(int id, const std::string& text) override { lists[id].items.push_back(text); }
    int GetRadioIndex(int firstId) const override {
        auto it = radios.find(firstId);
        return it == radios.end() ? -1 : it->second;
    }
    void SetRadioIndex(int firstId, int index) override { radios[firstId] = index >= 0 && index < 2 ? index : -1; }
    void FocusAndSelect(int id) override {
        focused = id;
        log.push_back("focus:" + std::to_string(id));
    }
    void EnableControl(int id, bool on) override {
        enabled[id] = on;
        log.push_back("enable:" + std::to_string(id) + "=" + (on ? "1" : "0"));
    }
    void Report(const std::string& text, console::ReportIcon icon, const std::string& detail) override {
        reports.push_back(text);
        reportIcons.push_back(icon);
        reportDetails.push_back(detail);
        log.push_back("report:" + text);
    }

    // Selects an item as the operator would.
    void Choose(int id, int index) { lists[id].selected = index; }
    bool IsEnabled(int id) const {
        auto it = enabled.find(id);
        return it == enabled.end() || it->second;
    }
};

}  // namespace testing_support
