// SPDX-License-Identifier: Apache-2.0
#include "reader/card_note/card_note.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// The load address of the object (library or program) holding address: two
// addresses of one library give one key, whatever thread asks.
const void* LibraryOf(const void* address) {
    Dl_info info{};
    return address != nullptr && dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

struct Notes {
    std::mutex mutex;
    std::map<const void*, std::string> families;
};

Notes& TheNotes() {
    static Notes notes;
    return notes;
}

}  // namespace

extern "C" void TelvorinNoteSelectedCard(const void* inLibrary, const char* family) {
    const void* library = LibraryOf(inLibrary);
    if (library == nullptr) return;
    Notes& notes = TheNotes();
    const std::lock_guard lock(notes.mutex);
    if (family == nullptr || *family == '\0') {
        notes.families.erase(library);
    } else {
        notes.families[library].assign(family, strnlen(family, TELVORIN_CARD_NOTE_SIZE - 1));
    }
}

extern "C" size_t TelvorinTakeSelectedCard(const void* inLibrary, char* family, size_t size) {
    if (family == nullptr || size == 0) return 0;
    family[0] = '\0';
    const void* library = LibraryOf(inLibrary);
    if (library == nullptr) return 0;
    Notes& notes = TheNotes();
    const std::lock_guard lock(notes.mutex);
    const auto found = notes.families.find(library);
    if (found == notes.families.end()) return 0;
    const size_t length = std::min(found->second.size(), size - 1);
    std::memcpy(family, found->second.data(), length);
    family[length] = '\0';
    notes.families.erase(found);
    return length;
}
