// SPDX-License-Identifier: Apache-2.0
#include "vreader/pty/pn532_pty_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "reader/pn53x/uart_frames.h"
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
    pn53x::UartFrameReader hostFrames;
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
        hostFrames.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
        while (auto frame = hostFrames.Next()) {
            switch (frame->kind) {
                case pn53x::UartFrame::Kind::Info: {
                    std::vector<uint8_t> out = pn53x::AckFrame();
                    lastAnswer = pn53x::InfoFrame(handle(frame->body));
                    out.insert(out.end(), lastAnswer.begin(), lastAnswer.end());
                    WriteAll(port.MasterFd(), out);
                    break;
                }
                case pn53x::UartFrame::Kind::Nack:  // the host asks for the last answer again
                    if (!lastAnswer.empty()) {
                        WriteAll(port.MasterFd(), lastAnswer);
                    }
                    break;
                case pn53x::UartFrame::Kind::Ack:        // the host aborts; nothing runs here in the background
                case pn53x::UartFrame::Kind::Malformed:  // dropped, as the chip drops it
                    break;
            }
        }
    }
}

}  // namespace vreader
