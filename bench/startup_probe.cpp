// SPDX-License-Identifier: Apache-2.0
// Measures a GUI program from the outside, on an X server: starts it, waits
// for its first top-level window to be mapped and then for the program's
// first drawing to reach the screen, lets it idle, and reads its resident
// memory. The program under test is unchanged and given no option.
//
//   startup_probe SECONDS_IDLE PROGRAM [ARGS...]
//
// prints one line: "map_ms=<ms> shown_ms=<ms> rss_kb=<kB>", where
//   map_ms    from just before exec to the X server mapping the window,
//   shown_ms  from just before exec to the first pixel of the window that is
//             no longer the black root background (run the server with -br),
//   rss_kb    VmRSS of the process after SECONDS_IDLE seconds of idling.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The first pixel of the window that differs from the black background, at
// three points of the window's edge rows, where every window paints its own
// background.
bool Painted(Display* display, Window window, int width, int height) {
    const int points[3][2] = {{2, height - 3}, {width / 2, height - 3}, {width - 3, 2}};
    for (const auto& point : points) {
        XImage* image = XGetImage(display, window, point[0], point[1], 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) continue;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        if (pixel != 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SECONDS_IDLE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const double idleSeconds = std::atof(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_probe: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[2], argv + 2);
        std::perror("startup_probe: exec");
        _exit(127);
    }

    Window window = None;
    double mapped = 0;
    while (window == None) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect) continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, event.xmap.window, &attributes) || attributes.width < 50) continue;
        if (WindowPid(display, event.xmap.window) != pid) continue;
        window = event.xmap.window;
        mapped = NowMs();
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    while (!Painted(display, window, attributes.width, attributes.height)) {
        const timespec pause{0, 100000};  // 0.1 ms between looks
        nanosleep(&pause, nullptr);
    }
    const double shown = NowMs();

    const timespec idle{static_cast<time_t>(idleSeconds), static_cast<long>((idleSeconds - static_cast<long>(idleSeconds)) * 1e9)};
    nanosleep(&idle, nullptr);
    const long rss = ResidentKb(pid);

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    std::printf("map_ms=%.1f shown_ms=%.1f rss_kb=%ld\n", mapped - start, shown - start, rss);
    return 0;
}
