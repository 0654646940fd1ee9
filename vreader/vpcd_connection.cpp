// SPDX-License-Identifier: Apache-2.0
#include "vreader/vpcd_connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vreader {

VpcdConnection::VpcdConnection(const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string where = host + ":" + std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        error_ = "cannot resolve " + where + ": " + gai_strerror(rc);
        return;
    }
    int lastErrno = 0;
    for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            fd_ = fd;
        } else {
            lastErrno = errno;
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (fd_ < 0) {
        error_ = "cannot connect to vpcd at " + where + ": " + std::strerror(lastErrno) +
                 " (is pcscd running with a vpcd reader on that port?)";
        return;
    }
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // each answer leaves in one segment
}

VpcdConnection::~VpcdConnection() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

VpcdConnection::Received VpcdConnection::ReadExactly(std::span<uint8_t> out, int stopFd) {
    size_t done = 0;
    while (done < out.size()) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, stopFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = std::string("poll: ") + std::strerror(errno);
            return Received::Failed;
        }
        if (stopFd >= 0 && (fds[1].revents & POLLIN)) {
            return Received::Stopped;
        }
        // vpcd sends the length and the payload in two writes with Nagle
        // on: acknowledge at once, or every message waits for the delayed ACK.
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        const ssize_t n = recv(fd_, out.data() + done, out.size() - done, 0);
        if (n == 0) {
            return Received::Closed;
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            if (errno == ECONNRESET) {
                return Received::Closed;
            }
            error_ = std::string("recv: ") + std::strerror(errno);
            return Received::Failed;
        }
        done += static_cast<size_t>(n);
    }
    return Received::Message;
}

VpcdConnection::Received VpcdConnection::Receive(std::vector<uint8_t>& payload, int stopFd) {
    uint8_t header[2];
    if (const Received r = ReadExactly(header, stopFd); r != Received::Message) {
        return r;
    }
    payload.resize(static_cast<size_t>(header[0] << 8 | header[1]));
    return ReadExactly(payload, stopFd);
}

bool VpcdConnection::Send(std::span<const uint8_t> payload) {
    if (payload.size() > 0xFFFF) {
        error_ = "message too long for vpcd";
        return false;
    }
    std::vector<uint8_t> frame{static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = std::string("send: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace vreader
