// SPDX-License-Identifier: Apache-2.0
#include "app/telvorin_app.h"

#include "reader/library_reader.h"
#include "app/list_accessibility.h"
#include "app/qt_form.h"
#include "app/telvorin_dlg.h"

CTelvorinApp::CTelvorinApp(int& argc, char** argv) : QApplication(argc, argv) {}

CTelvorinApp::~CTelvorinApp() = default;

bool CTelvorinApp::InitInstance() {
    // The common controls need no registration here: Qt's widgets are
    // ready once the application object exists, and no control is hosted
    // from outside the program. What assistive technology is told about the
    // drop-down lists is set once, before any window exists.
    InstallNamedListAccessibility();

    // The settings are named after the program, with the application's title
    // as their profile name, and never read or written: nothing is kept
    // between runs.
    setOrganizationName(QStringLiteral("Telvorin"));
    setApplicationName(ApplicationTitle());

    reader::LibraryReader reader;
    CTelvorinDlg dlg(reader);
    // How the window ended, OK or Cancel, makes no difference.
    dlg.exec();
    // The program ends with its window: no event loop to run after it.
    return false;
}
