// SPDX-License-Identifier: Apache-2.0
// What the console needs of a form, whatever toolkit draws it. Controls are
// addressed by their IDs (control_ids.h).
#pragma once

#include <string>

namespace console {

enum class ReportIcon { Warning, None };

class Form {
public:
    virtual ~Form() = default;

    // Edits and other texts.
    virtual std::string GetText(int id) const = 0;
    virtual void SetText(int id, const std::string& text) = 0;

    // Drop-down lists: the 0-based index of the selected item, -1 when none.
    // Setting an index outside the list leaves no item selected.
    virtual int GetListIndex(int id) const = 0;
    virtual void SetListIndex(int id, int index) = 0;
    virtual void ClearList(int id) = 0;
    virtual void AddListItem(int id, const std::string& text) = 0;

    // A radio group named by its first button; its buttons have consecutive
    // IDs. The index is the marked button's position, -1 when none is marked.
    virtual int GetRadioIndex(int firstId) const = 0;
    virtual void SetRadioIndex(int firstId, int index) = 0;

    // Gives the keyboard focus to a control and selects its whole text.
    virtual void FocusAndSelect(int id) = 0;
    virtual void EnableControl(int id, bool enabled) = 0;

    // A modal message box owned by the window, with one OK button, captioned
    // with the application's title; returns when the operator closes it.
    // A detail, when given, is there for the operator who asks for it (the
    // box's "Show Details..."); the text stays as it is.
    virtual void Report(const std::string& text, ReportIcon icon = ReportIcon::Warning,
                        const std::string& detail = {}) = 0;
};

}  // namespace console
