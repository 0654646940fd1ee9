// SPDX-License-Identifier: Apache-2.0
#include "nfc/answer_guard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <system_error>


namespace nfc_reader {

namespace {

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

std::unique_ptr<GuardedPort> GuardSerialPort(const std::string& port, int baud, std::string& why) {
    std::unique_ptr<ChipLine> line = OpenSerialLine(port, baud, why);
    if (line == nullptr) {
        return nullptr;
    }
    try {
        return std::make_unique<AnswerGuard>(std::move(line));
    } catch (const std::system_error& e) {
        why = e.what();
        return nullptr;
    }
}

AnswerGuard::AnswerGuard(std::unique_ptr<ChipLine> line) : line_(std::move(line)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) {
        Fail("posix_openpt");
    }
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        const int saved = errno;
        close(master_);
        errno = saved;
        Fail("pseudo-terminal");
    }
    hostPort_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    stop_ = eventfd(0, EFD_CLOEXEC);
    termios tio{};
    if (slave_ < 0 || stop_ < 0 || tcgetattr(slave_, &tio) != 0) {
        const int saved = errno;
        close(master_);
        if (slave_ >= 0) close(slave_);
        if (stop_ >= 0) close(stop_);
        errno = saved;
        Fail("pseudo-terminal");
    }
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    thread_ = std::thread([this] { Relay(); });
}

AnswerGuard::~AnswerGuard() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);  // an eventfd takes it
    thread_.join();
    if (master_ >= 0) close(master_);
    close(slave_);
    close(stop_);
}

void AnswerGuard::Relay() {
    for (;;) {
        pollfd fds[3] = {{stop_, POLLIN, 0}, {master_, POLLIN, 0}, {line_->WaitFd(), POLLIN, 0}};
        const nfds_t count = fds[2].fd >= 0 ? 3 : 2;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        bool lineUp = true;
        if ((fds[1].revents & POLLIN) != 0) {
            uint8_t buffer[512];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                const std::span<const uint8_t> bytes(buffer, static_cast<size_t>(n));
                relay_.FromHost(bytes);
                lineUp = line_->Write(bytes);
            }
        }
        if (count == 3 && (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            lineUp = false;
        }
        if (lineUp && (count == 2 ? (fds[1].revents & POLLIN) != 0 : fds[2].revents != 0)) {
            std::vector<uint8_t> bytes;
            lineUp = line_->Read(bytes);
            ToHost(relay_.FromChip(bytes));
        }
        if (!lineUp) {
            // libnfc's next read on the port fails at once; then wait to be stopped.
            close(master_);
            master_ = -1;
            pollfd stop{stop_, POLLIN, 0};
            while (poll(&stop, 1, -1) < 0 && errno == EINTR) {
            }
            return;
        }
    }
}

// The master is non-blocking: what libnfc leaves unread past the pty's
// buffer is dropped (it flushes its input before each command anyway), so
// a chip that floods the line never stops the relay.
void AnswerGuard::ToHost(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
}

}  // namespace nfc_reader
