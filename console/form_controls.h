// SPDX-License-Identifier: Apache-2.0
// The main form as toolkit-free data: its caption, its 89 controls in
// template order (ID, kind, caption, accessible name) and the items its lists
// hold when the window opens. Where each control sits is the toolkit's
// business (res/main_form.h).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace console {

enum class ControlKind {
    Push,         // push button
    DefaultPush,  // the button Enter presses
    HiddenPush,   // push button that is never shown; its route exists all the same
    Label,        // static text, left-aligned, wraps inside its rectangle
    List,         // drop-down list; the height is that of the opened list
    SortedList,   // drop-down list that keeps its entries in text order
    Edit,         // single-line edit that scrolls sideways
    GroupBox,     // frame with a title
    RadioFirst,   // radio button that opens a group
    Radio,        // radio button of the group opened before it
    Icon,         // the application icon, at its natural size
};

struct FormControl {
    int number;                            // place in the template: creation and tab order
    int id;                                // control ID, -1 for none
    ControlKind kind;
    const char* caption;                   // "" for none
    const char* accessibleName = nullptr;  // edits and lists: row and label
};

inline constexpr const char* kMainFormCaption = "Telvorin";

// The 89 controls: MainFormControls()[n - 1] is the control # n.
std::span<const FormControl> MainFormControls();
// The control with an ID, or nullptr.
const FormControl* FindMainFormControl(int id);

struct InitialListItems {
    int id;
    std::vector<std::string> items;
};
// In the order the lists are filled.
const std::vector<InitialListItems>& MainFormInitialListItems();

}  // namespace console
