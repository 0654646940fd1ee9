// SPDX-License-Identifier: Apache-2.0
#include "trace/trace_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace trace {

FileDescriptorSink::~FileDescriptorSink() {
    if (owned_) close(fd_);
}

void FileDescriptorSink::WriteLine(std::string line) {
    line += '\n';
    const std::lock_guard lock(mutex_);
    const char* next = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = write(fd_, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a trace must never stop the call it traces
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

int OpenTraceFile(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace trace
