// SPDX-License-Identifier: Apache-2.0
// A stand-in reader library for the replacement check: the same 25 exports,
// a version text of its own, every other operation refused.
#include <cstring>

#include "reader/exported_reader.h"
#include "reader/reader_status.h"
#include "reader/unsupported_reader.h"

namespace {

class SubstituteReader final : public reader::UnsupportedReader {
public:
    ReaderStatus GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) override {
        if (version == nullptr) {
            return BRISKOLT_BAD_ARGUMENT;
        }
        std::strcpy(version, "Substitute reader 9.9");
        return BRISKOLT_OK;
    }
};

reader::ReaderApi& Substitute() {
    static SubstituteReader reader;
    return reader;
}

}  // namespace

BRISKOLT_EXPORT_READER_API(Substitute())
