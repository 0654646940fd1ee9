// SPDX-License-Identifier: Apache-2.0
#include "reader/card_note/card_note_access.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

#include "reader/card_note/card_note.h"

namespace reader {

namespace {

// An address inside the library this code is linked into: its note's key.
const char kThisLibrary = 0;

// Walking the loaded objects costs no system call, where dlopen with
// RTLD_NOLOAD and a bare name would search the library path first.
int FindNote(struct dl_phdr_info* info, size_t, void* found) {
    const std::string_view path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    const std::string_view name = TELVORIN_CARD_NOTE_SONAME;
    const bool match = path.ends_with(name) &&
                       (path.size() == name.size() || path[path.size() - name.size() - 1] == '/');
    if (match) *static_cast<std::string*>(found) = path;
    return match ? 1 : 0;
}

// The path the card note was loaded from; empty when it is not loaded.
std::string LoadedNotePath() {
    std::string path;
    dl_iterate_phdr(FindNote, &path);
    return path;
}

}  // namespace

void NoteSelectedCard(const std::string& family) {
    const std::string path = LoadedNotePath();
    if (path.empty()) return;  // no tool listens: the console on its own
    void* note = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (note == nullptr) return;
    using Note = void (*)(const void*, const char*);
    if (const auto write = reinterpret_cast<Note>(dlsym(note, "TelvorinNoteSelectedCard")); write != nullptr) {
        write(&kThisLibrary, family.c_str());
    }
    dlclose(note);
}

CardNote::CardNote(const std::string& path) {
    const std::string loaded = LoadedNotePath();
    const std::string& file = loaded.empty() ? path : loaded;
    if (file.empty()) return;  // dlopen("") would be the program itself
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return;
    take_ = reinterpret_cast<Take>(dlsym(handle_, "TelvorinTakeSelectedCard"));
}

CardNote::~CardNote() {
    if (handle_ != nullptr) dlclose(handle_);
}

std::string CardNote::TakeSelectedCard(const void* inLibrary) const {
    if (take_ == nullptr || inLibrary == nullptr) return {};
    char family[TELVORIN_CARD_NOTE_SIZE];
    const size_t length = take_(inLibrary, family, sizeof family);
    return std::string(family, length);
}

}  // namespace reader
