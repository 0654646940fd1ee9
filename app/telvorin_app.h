// SPDX-License-Identifier: Apache-2.0
// The application object: starts the program, runs the main window modally
// and ends when it closes.
#pragma once

#include <QApplication>

class CTelvorinApp : public QApplication {
    Q_OBJECT
public:
    CTelvorinApp(int& argc, char** argv);
    ~CTelvorinApp() override;

    // Runs the start-up sequence and the main window, which the program ends
    // with. Returns whether the event loop should run on afterwards: false,
    // there is nothing to run after the window.
    bool InitInstance();
};
