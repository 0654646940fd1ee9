// SPDX-License-Identifier: Apache-2.0
#include "trace/trace_settings.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "reader/card_note/card_note.h"

namespace trace {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Directory(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::string OwnLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

std::string DefaultTarget(const std::string& ownPath) {
    const std::string parent = Directory(ownPath) + "/..";
    const std::string installed = parent + "/sim/libbriskolt.so.1";
    if (access(installed.c_str(), F_OK) == 0) return installed;
    return parent + "/libbriskolt.so.1";
}

std::string CardNotePath(const std::string& ownPath) {
    return Directory(ownPath) + "/../" TELVORIN_CARD_NOTE_SONAME;
}

TraceSettings ReadTraceSettings() {
    TraceSettings settings;
    settings.target = Variable("BRISKOLT_TRACE_TARGET");
    if (settings.target.empty()) settings.target = DefaultTarget(OwnLibraryPath());
    settings.file = Variable("BRISKOLT_TRACE_FILE");
    settings.options.showKeys = Variable("BRISKOLT_TRACE_SHOW_KEYS") == "1";
    return settings;
}

}  // namespace trace
