// SPDX-License-Identifier: Apache-2.0
// Both sides of the card note (card_note.h), reached through the dynamic
// loader so that neither links it: a reader library writes to it only when a
// tool has loaded it, and a tool without it names no family.
#pragma once

#include <string>

namespace reader {

// Notes family ("" after a failed select) for the library this code is
// linked into, when the card note is loaded in the process; does nothing
// otherwise. The note is looked up at each call and never kept, so that a
// library loaded before or after the tool, or outliving it, holds no stale
// pointer.
void NoteSelectedCard(const std::string& family);

// A tool's hold on the card note: the one already loaded in the process, or
// else the file at path (the tool knows where it lies beside its libraries).
// Loaded with RTLD_LOCAL: the reader libraries find it by walking the loaded
// objects. Without it, nothing is named.
class CardNote {
public:
    explicit CardNote(const std::string& path);
    ~CardNote();
    CardNote(const CardNote&) = delete;
    CardNote& operator=(const CardNote&) = delete;

    bool Loaded() const { return take_ != nullptr; }

    // The family the library holding inLibrary (an address inside it, from
    // dlsym) noted at its last select, read once; empty when it noted none
    // (a failed select, or a library that writes no note: a third party's).
    std::string TakeSelectedCard(const void* inLibrary) const;

private:
    using Take = size_t (*)(const void*, char*, size_t);
    void* handle_ = nullptr;
    Take take_ = nullptr;
};

}  // namespace reader
