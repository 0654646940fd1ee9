// SPDX-License-Identifier: Apache-2.0
#include "nfc/chip_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace nfc_reader {

namespace {

constexpr int kWriteWaitMs = 100;

speed_t Speed(int baud) {
    switch (baud) {
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return B115200;
    }
}

class SerialLine final : public ChipLine {
public:
    explicit SerialLine(int fd) : fd_(fd) {}
    ~SerialLine() override { close(fd_); }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool Write(std::span<const uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EAGAIN) {
                // A line that takes nothing for a while (a chip that stopped
                // reading) loses the rest: libnfc then times out, and the
                // relay never hangs on it.
                pollfd out{fd_, POLLOUT, 0};
                if (poll(&out, 1, kWriteWaitMs) <= 0) {
                    return true;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            bytes = bytes.subspan(static_cast<size_t>(n));
        }
        return true;
    }

    bool Read(std::vector<uint8_t>& bytes) override {
        uint8_t buffer[512];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                bytes.insert(bytes.end(), buffer, buffer + n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Raw mode with VMIN 0 reads 0 bytes when none are there; a port
            // that is gone shows as POLLHUP on WaitFd, or EIO here.
            return n == 0 || errno == EAGAIN;
        }
    }

    int WaitFd() const override { return fd_; }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<ChipLine> OpenSerialLine(const std::string& port, int baud, std::string& why) {
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = strerror(errno);
        return nullptr;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        why = "not a serial port";
        close(fd);
        return nullptr;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, Speed(baud));
    cfsetospeed(&tio, Speed(baud));
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        why = strerror(errno);
        close(fd);
        return nullptr;
    }
    tcflush(fd, TCIOFLUSH);
    return std::make_unique<SerialLine>(fd);
}

}  // namespace nfc_reader
