// SPDX-License-Identifier: Apache-2.0
#include "reader/dynamic_library_reader.h"

#include <dlfcn.h>

namespace reader {

DynamicLibraryReader::DynamicLibraryReader(const std::string& path, ReaderStatus unavailableStatus)
    : unavailable_(unavailableStatus) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* message = dlerror();
        error_ = message != nullptr ? message : "cannot load " + path;
        return;
    }
    std::string missing;
#define TELVORIN_DYNAMIC_READER_RESOLVE(name, params, args)                                      \
    functions_.name = reinterpret_cast<decltype(functions_.name)>(dlsym(handle_, #name));        \
    if (functions_.name == nullptr) {                                                             \
        missing += missing.empty() ? #name : ", " #name;                                          \
    }
    BRISKOLT_OPERATIONS(TELVORIN_DYNAMIC_READER_RESOLVE)
#undef TELVORIN_DYNAMIC_READER_RESOLVE
    if (!missing.empty()) {
        error_ = path + " lacks " + missing;
        functions_ = {};  // all or nothing: a half-resolved library is not used
    }
}

DynamicLibraryReader::~DynamicLibraryReader() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

#define TELVORIN_DYNAMIC_READER_CALL(name, params, args) \
    ReaderStatus DynamicLibraryReader::name params {     \
        return functions_.name ? functions_.name args : unavailable_; \
    }
BRISKOLT_OPERATIONS(TELVORIN_DYNAMIC_READER_CALL)
#undef TELVORIN_DYNAMIC_READER_CALL

}  // namespace reader
