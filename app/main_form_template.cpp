// SPDX-License-Identifier: Apache-2.0
#include "app/main_form_template.h"

#include <QtGlobal>
#include <vector>

#include "res/main_form.h"

std::span<const ControlTemplate> MainFormTemplate() {
    static const std::vector<ControlTemplate> rows = [] {
        const auto controls = console::MainFormControls();
        const auto places = MainFormPlaces();
        if (controls.size() != places.size()) {
            qFatal("main form: %zu controls but %zu places", controls.size(), places.size());
        }
        std::vector<ControlTemplate> merged;
        for (size_t i = 0; i < controls.size(); ++i) {
            const console::FormControl& c = controls[i];
            const ControlPlace& p = places[i];
            if (c.number != p.number) qFatal("main form: control #%d placed as #%d", c.number, p.number);
            merged.push_back({c.number, c.id, c.kind, c.caption, p.x, p.y, p.w, p.h, c.accessibleName});
        }
        return merged;
    }();
    return rows;
}
