// SPDX-License-Identifier: Apache-2.0
// Drop-down lists as assistive technology sees them.
//
// On Linux, Qt names a drop-down list after the entry it shows and leaves the
// field's name to a label relation; the form's labels ("Sector:", "Block:")
// repeat from row to row, so the label alone does not tell the lists apart,
// and a list named only by its field would hide its entry until opened. So a
// list given an accessible name ("Login sector") is described by that name
// followed by the entry it shows ("Login sector: 0x03"), with the entry alone
// as its value, and is labelled by the label before it in its row (the
// label's buddy). A list without a name keeps Qt's way: the entry is its name.
#pragma once

class QComboBox;
class QLabel;

// Installs the description for every drop-down list that cannot be typed in.
// The program does it once at start-up, before any window exists; safe to
// call more than once.
void InstallNamedListAccessibility();

// Makes label the list's label relation, and has the list announce a change
// of its entry (name and value) to assistive technology.
void ConnectListAccessibility(QComboBox* list, QLabel* label);
