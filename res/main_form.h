// The main form's template (dialog 102): its size, its 89 controls in
// template order and the items its lists hold when the window opens.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "dialog_template.h"

inline constexpr int kMainFormWidth = 418;   // dialog units
inline constexpr int kMainFormHeight = 426;
inline constexpr const char* kMainFormCaption = "Telvorin";

std::span<const ControlTemplate> MainFormControls();

struct InitialListItems {
    int id;
    std::vector<std::string> items;
};
// In the order the lists are filled.
const std::vector<InitialListItems>& MainFormInitialListItems();
