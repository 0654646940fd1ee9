// SPDX-License-Identifier: Apache-2.0
// Where trace lines go: a file descriptor, one write per whole line, so that
// each line is on disk (or on the terminal) as soon as its call returns and
// lines from several threads never mix.
#pragma once

#include <mutex>
#include <string>

namespace trace {

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // line holds no line end; the sink adds it.
    virtual void WriteLine(std::string line) = 0;
};

class FileDescriptorSink final : public TraceSink {
public:
    // Takes ownership of fd when owned (closed on destruction).
    FileDescriptorSink(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FileDescriptorSink() override;
    FileDescriptorSink(const FileDescriptorSink&) = delete;
    FileDescriptorSink& operator=(const FileDescriptorSink&) = delete;

    void WriteLine(std::string line) override;

private:
    std::mutex mutex_;
    int fd_;
    bool owned_;
};

// Opens path for appending (O_APPEND | O_CREAT, mode 0600 when created; an
// existing file keeps its content). Returns -1 with errno set on failure.
int OpenTraceFile(const std::string& path);

}  // namespace trace
