// SPDX-License-Identifier: Apache-2.0
// A ReaderApi over a reader library loaded at run time with dlopen, for code
// that needs a library other than the one the process was linked with (the
// trace library's target, tests that compare two libraries side by side).
#pragma once

#include <string>

#include "reader/reader_api.h"

namespace reader {

class DynamicLibraryReader final : public ReaderApi {
public:
    // Loads the library at path (RTLD_NOW | RTLD_LOCAL) and resolves the 25
    // operations once. When the library cannot be loaded, or lacks any of the
    // operations, Error() says why and every call answers unavailableStatus.
    DynamicLibraryReader(const std::string& path, ReaderStatus unavailableStatus);
    ~DynamicLibraryReader() override;
    DynamicLibraryReader(const DynamicLibraryReader&) = delete;
    DynamicLibraryReader& operator=(const DynamicLibraryReader&) = delete;

    bool Loaded() const { return error_.empty(); }
    // Empty when loaded; otherwise the loader's message or the missing names.
    const std::string& Error() const { return error_; }
    // An address inside the loaded library (null when not loaded): what the
    // card note (card_note/card_note.h) knows the library by.
    const void* InLibrary() const { return reinterpret_cast<const void*>(functions_.CardSelect); }

#define TELVORIN_DYNAMIC_READER_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_DYNAMIC_READER_OPERATION)
#undef TELVORIN_DYNAMIC_READER_OPERATION

private:
    struct Functions {
#define TELVORIN_DYNAMIC_READER_POINTER(name, params, args) ReaderStatus(*name) params = nullptr;
        BRISKOLT_OPERATIONS(TELVORIN_DYNAMIC_READER_POINTER)
#undef TELVORIN_DYNAMIC_READER_POINTER
    };

    void* handle_ = nullptr;
    Functions functions_;
    ReaderStatus unavailable_;
    std::string error_;
};

}  // namespace reader
