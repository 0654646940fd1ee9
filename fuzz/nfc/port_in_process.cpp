// SPDX-License-Identifier: Apache-2.0
#include "fuzz/nfc/port_in_process.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

PortInProcess* current = nullptr;

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

PortInProcess* PortOf(int fd) {
    PortInProcess* port = current;
    return port != nullptr && fd >= 0 && port->fd == fd ? port : nullptr;
}

}  // namespace

PortInProcess::PortInProcess(Chip chip) : chip_(std::move(chip)) { current = this; }

PortInProcess::~PortInProcess() { current = nullptr; }

PortInProcess* PortInProcess::Current() { return current; }

void PortInProcess::Write(std::span<const uint8_t> bytes) {
    relay_.FromHost(bytes);
    const std::vector<uint8_t> answer = relay_.FromChip(chip_(bytes));
    toHost.insert(toHost.end(), answer.begin(), answer.end());
}

}  // namespace fuzz

using fuzz::PortInProcess;

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (PortInProcess* port = PortInProcess::Current(); port != nullptr && path == port->HostPort()) {
        port->fd = eventfd(0, EFD_CLOEXEC);
        port->toHost.clear();
        return port->fd;
    }
    static const auto real = fuzz::Next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int close(int fd) {
    if (PortInProcess* port = fuzz::PortOf(fd)) {
        port->fd = -1;
    }
    static const auto real = fuzz::Next<int (*)(int)>("close");
    return real(fd);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (PortInProcess* port = fuzz::PortOf(fd)) {
        port->Write(std::span<const uint8_t>(static_cast<const uint8_t*>(buffer), count));
        return static_cast<ssize_t>(count);
    }
    static const auto real = fuzz::Next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, buffer, count);
}

ssize_t read(int fd, void* buffer, size_t count) {
    if (PortInProcess* port = fuzz::PortOf(fd)) {
        const size_t n = std::min(count, port->toHost.size());
        std::memcpy(buffer, port->toHost.data(), n);
        port->toHost.erase(port->toHost.begin(), port->toHost.begin() + static_cast<std::ptrdiff_t>(n));
        if (n == 0) {
            errno = EAGAIN;
            return -1;
        }
        return static_cast<ssize_t>(n);
    }
    static const auto real = fuzz::Next<ssize_t (*)(int, void*, size_t)>("read");
    return real(fd, buffer, count);
}

// The port is always writable and readable exactly when the chip has
// answered; otherwise the wait ends at once, as a timeout. libnfc's abort
// pipe, also in the set, is never written: the chip never makes a call
// overrun.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, timeval* timeout) {
    PortInProcess* port = PortInProcess::Current();
    if (port != nullptr && port->fd >= 0 && port->fd < nfds &&
        ((readfds != nullptr && FD_ISSET(port->fd, readfds)) || (writefds != nullptr && FD_ISSET(port->fd, writefds)))) {
        const bool wantsRead = readfds != nullptr && FD_ISSET(port->fd, readfds);
        const bool readable = wantsRead && !port->toHost.empty();
        const bool writable = writefds != nullptr && FD_ISSET(port->fd, writefds);
        if (readfds != nullptr) FD_ZERO(readfds);
        if (writefds != nullptr) FD_ZERO(writefds);
        if (exceptfds != nullptr) FD_ZERO(exceptfds);
        if (readable) FD_SET(port->fd, readfds);
        if (writable) FD_SET(port->fd, writefds);
        return (readable ? 1 : 0) + (writable ? 1 : 0);
    }
    static const auto real = fuzz::Next<int (*)(int, fd_set*, fd_set*, fd_set*, timeval*)>("select");
    return real(nfds, readfds, writefds, exceptfds, timeout);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (PortInProcess* port = fuzz::PortOf(fd)) {
        if (request == FIONREAD) {
            *static_cast<int*>(argument) = static_cast<int>(port->toHost.size());
        }
        return 0;
    }
    static const auto real = fuzz::Next<int (*)(int, unsigned long, void*)>("ioctl");
    return real(fd, request, argument);
}

int tcgetattr(int fd, termios* settings) {
    if (fuzz::PortOf(fd) != nullptr) {
        *settings = termios{};
        return 0;
    }
    static const auto real = fuzz::Next<int (*)(int, termios*)>("tcgetattr");
    return real(fd, settings);
}

int tcsetattr(int fd, int action, const termios* settings) {
    if (fuzz::PortOf(fd) != nullptr) {
        return 0;
    }
    static const auto real = fuzz::Next<int (*)(int, int, const termios*)>("tcsetattr");
    return real(fd, action, settings);
}

int tcflush(int fd, int queue) {
    if (PortInProcess* port = fuzz::PortOf(fd)) {
        if (queue == TCIFLUSH || queue == TCIOFLUSH) {
            port->toHost.clear();
        }
        return 0;
    }
    static const auto real = fuzz::Next<int (*)(int, int)>("tcflush");
    return real(fd, queue);
}

}  // extern "C"
