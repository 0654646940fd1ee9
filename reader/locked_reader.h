// A ReaderApi that lets one call at a time through to another: the console
// may call from more than one thread, and the PC/SC reader keeps state.
#pragma once

#include <mutex>

#include "reader/reader_api.h"

namespace reader {

class LockedReader final : public reader::ReaderApi {
public:
    explicit LockedReader(reader::ReaderApi& inner) : inner_(inner) {}

#define TELVORIN_LOCKED_OPERATION(name, params, args) \
    ReaderStatus name params override {                \
        const std::lock_guard<std::mutex> lock(mutex_); \
        return inner_.name args;                        \
    }
    BRISKOLT_OPERATIONS(TELVORIN_LOCKED_OPERATION)
#undef TELVORIN_LOCKED_OPERATION

private:
    reader::ReaderApi& inner_;
    std::mutex mutex_;
};

}  // namespace reader
