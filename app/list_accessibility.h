// Drop-down lists that assistive technology knows by their own name.
//
// On Linux, Qt names a drop-down list after the entry it shows and leaves the
// field's name to a label relation; the form's labels ("Sector:", "Block:")
// repeat from row to row, so that would not tell the lists apart. A list
// given an accessible name is described here by that name, with the shown
// entry as its value; a list without one keeps the shown entry as its name.
#pragma once

// Installs the description for every drop-down list that cannot be typed in.
// Safe to call more than once.
void InstallNamedListAccessibility();
