// SPDX-License-Identifier: Apache-2.0
#include "vreader/pty/pn532_pty_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "vreader/pty/pn532_uart_frames.h"
#include "vreader/pty/pty_port.h"

namespace vreader {

namespace {

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // nobody reads: the host went away mid-answer
        }
        written += static_cast<size_t>(n);
    }
}

}  // namespace

void ServePn532(PtyPort& port, const FrameHandler& handle, int stopFd) {
    Pn532UartDeframer deframer;
    std::vector<uint8_t> lastAnswer;
    uint8_t buffer[512];
    for (;;) {
        pollfd pfds[2] = {{port.MasterFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(pfds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((pfds[1].revents & POLLIN) != 0) {
            return;
        }
        if ((pfds[0].revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t n = read(port.MasterFd(), buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        deframer.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
        while (auto body = deframer.NextFrame()) {
            std::vector<uint8_t> out = AckFrame();
            lastAnswer = AnswerFrame(handle(*body));
            out.insert(out.end(), lastAnswer.begin(), lastAnswer.end());
            WriteAll(port.MasterFd(), out);
        }
        if (deframer.TakeResendRequest() && !lastAnswer.empty()) {
            WriteAll(port.MasterFd(), lastAnswer);
        }
    }
}

}  // namespace vreader
