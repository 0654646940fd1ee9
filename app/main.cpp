// SPDX-License-Identifier: Apache-2.0
// Telvorin: a test console for a USB contactless card reader.
#include "app/telvorin_app.h"

int main(int argc, char** argv) {
    CTelvorinApp app(argc, argv);
    // InitInstance runs the whole program; only if it asked for more would
    // the event loop run on.
    return app.InitInstance() ? app.exec() : 0;
}
