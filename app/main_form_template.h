// SPDX-License-Identifier: Apache-2.0
// The main form's template: the console's controls (console/form_controls.h)
// placed where res/main_form.h puts them.
#pragma once

#include <span>

#include "app/dialog_template.h"

// The 89 rows in template order: MainFormTemplate()[n - 1] is the control # n.
std::span<const ControlTemplate> MainFormTemplate();
