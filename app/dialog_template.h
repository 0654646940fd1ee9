// SPDX-License-Identifier: Apache-2.0
// Dialogs described as data: one row per control, positions and sizes in
// dialog units, turned into Qt widgets in row order (which is also the order
// of the tab key).
#pragma once

#include <QFont>
#include <QRect>
#include <span>
#include <vector>

#include "console/form_controls.h"

class QWidget;

using console::ControlKind;

struct ControlTemplate {
    int number;              // place in the template: creation and tab order
    int id;                  // control ID, -1 for none
    ControlKind kind;
    const char* caption;     // "" for none
    int x, y, w, h;          // dialog units
    const char* accessibleName = nullptr;  // edits and lists: row and label
};

// Dialog units from a font: one horizontal unit is a quarter of the font's
// average character width, one vertical unit an eighth of its height.
//
// The average is taken over the 52 Latin letters, measured with the font's
// real advances, which is how dialog base units have always been measured.
// The font's declared average (QFontMetrics::averageCharWidth, the OS/2
// xAvgCharWidth field) is 6 px for DejaVu Sans at 9 pt while its letters
// average 7.4 px: with it, fifteen captions of the form, labels and buttons,
// would be cut off.
//
// The font is the platform's default UI font, QApplication::font(): under
// Xvfb or a desktop without settings of its own that is "Sans Serif" at 9
// points, which fontconfig resolves to DejaVu Sans.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(double averageCharWidth, int charHeight);

    double AverageCharWidth() const { return m_averageCharWidth; }
    int CharHeight() const { return m_charHeight; }

    int X(int dlu) const;
    int Y(int dlu) const;
    // Each edge is mapped on its own, so that controls that touch in dialog
    // units touch in pixels too, without gaps or overlaps from rounding.
    QRect Rect(int x, int y, int w, int h) const;
    QSize Size(int w, int h) const;

private:
    double m_averageCharWidth;
    int m_charHeight;
};

// Creates the controls of a template as children of parent, in row order, and
// returns them in the same order. Controls get their ID as the accessible
// description, edits and lists their accessible name; group boxes are kept
// below and transparent to the mouse, as they only frame their neighbours.
// A one-line label whose caption is wider than its rectangle in this font is
// widened to its text, so that no caption is cut off.
std::vector<QWidget*> CreateControls(QWidget* parent, std::span<const ControlTemplate> controls,
                                     const DialogUnits& units);
