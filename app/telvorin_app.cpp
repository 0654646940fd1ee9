#include "telvorin_app.h"

#include "library_reader.h"
#include "qt_form.h"
#include "telvorin_dlg.h"

CTelvorinApp::CTelvorinApp(int& argc, char** argv) : QApplication(argc, argv) {}

CTelvorinApp::~CTelvorinApp() = default;

bool CTelvorinApp::InitInstance() {
    // The common controls need no registration here: Qt's widgets are
    // ready once the application object exists, and no control is hosted
    // from outside the program.

    // The settings are named, with the application's title as their profile
    // name, and never read or written: nothing is kept between runs.
    setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    setApplicationName(ApplicationTitle());

    reader::LibraryReader reader;
    CTelvorinDlg dlg(reader);
    // How the window ended, OK or Cancel, makes no difference.
    dlg.exec();
    return false;
}
