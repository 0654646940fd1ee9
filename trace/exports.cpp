// SPDX-License-Identifier: Apache-2.0
// The trace library's 25 exports: the process-wide tracer over the target
// library, set up at the first call from the environment (trace_settings.h).
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "reader/card_note/card_note_access.h"
#include "reader/dynamic_library_reader.h"
#include "reader/exported_reader.h"
#include "reader/reader_status.h"
#include "trace/trace_settings.h"
#include "trace/trace_sink.h"
#include "trace/tracing_reader.h"

namespace {

void Complain(const std::string& message) {
    const std::string line = "briskolt trace: " + message + "\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// The sink: the file when one is named and can be opened, else stderr.
std::unique_ptr<trace::TraceSink> OpenSink(const std::string& file) {
    if (!file.empty()) {
        const int fd = trace::OpenTraceFile(file);
        if (fd >= 0) return std::make_unique<trace::FileDescriptorSink>(fd, true);
        Complain("cannot open the trace file " + file + " (" + std::strerror(errno) + "); tracing to stderr");
    }
    return std::make_unique<trace::FileDescriptorSink>(STDERR_FILENO, false);
}

// The target, or, when it is the trace library itself (which would call
// itself for ever), an unloadable path in its place.
std::string TargetPath(const std::string& target) {
    const std::string own = trace::OwnLibraryPath();
    if (!own.empty() && RealPath(target) == RealPath(own)) return {};
    return target;
}

struct ProcessTrace {
    trace::TraceSettings settings = trace::ReadTraceSettings();
    std::unique_ptr<trace::TraceSink> sink = OpenSink(settings.file);
    std::string targetPath = TargetPath(settings.target);
    reader::DynamicLibraryReader target{targetPath.empty() ? "/" : targetPath,
                                        BRISKOLT_TRACE_TARGET_UNAVAILABLE};
    // The card note beside the reader library folders (one already loaded
    // wins), to name the family the target selected.
    reader::CardNote note{trace::CardNotePath(trace::OwnLibraryPath())};
    trace::TracingReader tracer{target, *sink, settings.options,
                                [this] { return note.TakeSelectedCard(target.InLibrary()); }};

    ProcessTrace() {
        if (targetPath.empty()) {
            Complain("the target " + settings.target + " is the trace library itself; every call answers "
                     "BRISKOLT_TRACE_TARGET_UNAVAILABLE");
        } else if (!target.Loaded()) {
            Complain("cannot use the target " + settings.target + ": " + target.Error() +
                     "; every call answers BRISKOLT_TRACE_TARGET_UNAVAILABLE");
        }
    }
};

reader::ReaderApi& TheTracer() {
    static ProcessTrace trace;
    return trace.tracer;
}

}  // namespace

BRISKOLT_EXPORT_READER_API(TheTracer())
