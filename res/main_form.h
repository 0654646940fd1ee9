// SPDX-License-Identifier: Apache-2.0
// Where the main form (dialog 102) puts its controls: its size and, row for
// row with console::MainFormControls(), each control's rectangle in dialog
// units. Everything else about the form is in console/form_controls.h.
#pragma once

#include <span>

inline constexpr int kMainFormWidth = 418;  // dialog units
inline constexpr int kMainFormHeight = 426;

struct ControlPlace {
    int number;  // the control # it places
    int x, y, w, h;
};

// MainFormPlaces()[n - 1] places the control # n.
std::span<const ControlPlace> MainFormPlaces();
