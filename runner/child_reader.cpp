// SPDX-License-Identifier: Apache-2.0
#include "runner/child_reader.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "reader/dynamic_library_reader.h"

namespace runner {

namespace {

// A status no library returns: the child's library could not be used.
constexpr ReaderStatus kUnavailable = -1;

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Request {
    uint32_t script;
    uint32_t call;
};

struct Answer {
    ReaderStatus status;
    script::CallBuffers buffers;
};

// The child's whole life: load, say how it went, then answer until the
// parent closes the pipe.
[[noreturn]] void Serve(const std::vector<script::Script>& scripts, const std::string& path, int in, int out) {
    reader::DynamicLibraryReader library(path, kUnavailable);
    const std::string& error = library.Error();
    const uint32_t errorSize = static_cast<uint32_t>(error.size());
    if (!WriteAll(out, &errorSize, sizeof errorSize) || !WriteAll(out, error.data(), error.size()) ||
        !library.Loaded()) {
        _exit(1);
    }
    Request request{};
    Answer answer{};
    while (ReadAll(in, &request, sizeof request)) {
        if (request.script >= scripts.size() || request.call >= scripts[request.script].calls.size()) _exit(1);
        answer.status = script::Execute(library, scripts[request.script].calls[request.call], answer.buffers);
        if (!WriteAll(out, &answer, sizeof answer)) _exit(1);
    }
    _exit(0);
}

}  // namespace

bool ChildReader::Start(const std::vector<script::Script>& scripts, const std::string& path, std::string& error) {
    int down[2];
    int up[2];
    if (pipe(down) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe(up) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(down[0]);
        close(down[1]);
        return false;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_ = fork();
    if (pid_ < 0) {
        error = std::string("cannot start a process: ") + std::strerror(errno);
        for (const int fd : {down[0], down[1], up[0], up[1]}) close(fd);
        return false;
    }
    if (pid_ == 0) {
        close(down[1]);
        close(up[0]);
        Serve(scripts, path, down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    toChild_ = down[1];
    fromChild_ = up[0];
    // A child that died must not kill the parent with SIGPIPE on the next write.
    signal(SIGPIPE, SIG_IGN);
    uint32_t errorSize = 0;
    if (!ReadAll(fromChild_, &errorSize, sizeof errorSize)) {
        error = Ended();
        return false;
    }
    std::string loaderError(errorSize, '\0');
    if (!ReadAll(fromChild_, loaderError.data(), loaderError.size())) {
        error = Ended();
        return false;
    }
    if (!loaderError.empty()) {
        error = loaderError;
        return false;
    }
    return true;
}

bool ChildReader::Run(std::size_t scriptIndex, std::size_t callIndex, ReaderStatus& status,
                      script::CallBuffers& buffers, std::string& error) {
    const Request request{static_cast<uint32_t>(scriptIndex), static_cast<uint32_t>(callIndex)};
    Answer answer;
    if (!WriteAll(toChild_, &request, sizeof request) || !ReadAll(fromChild_, &answer, sizeof answer)) {
        error = Ended();
        return false;
    }
    status = answer.status;
    buffers = answer.buffers;
    return true;
}

// Why the child stopped answering: its exit status or signal.
std::string ChildReader::Ended() {
    if (pid_ <= 0) return "the library's process is not running";
    int wstatus = 0;
    const pid_t waited = waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    if (waited < 0) return "the library's process ended";
    if (WIFSIGNALED(wstatus)) {
        return "the library's process was killed by signal " + std::to_string(WTERMSIG(wstatus)) + " (" +
               strsignal(WTERMSIG(wstatus)) + ")";
    }
    return "the library's process ended with status " + std::to_string(WEXITSTATUS(wstatus));
}

ChildReader::~ChildReader() {
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

}  // namespace runner
