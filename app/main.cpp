// Telvorin: a test console for a USB contactless card reader.
#include "telvorin_app.h"

int main(int argc, char** argv) {
    CTelvorinApp app(argc, argv);
    app.InitInstance();
    return 0;
}
