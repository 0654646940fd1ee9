// SPDX-License-Identifier: Apache-2.0
// The card note: one note per library, read once, and both sides of it
// reached through the loader. This program links the note, as a tool whose
// libraries write to it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "reader/card_note/card_note.h"
#include "reader/card_note/card_note_access.h"

namespace {

// Addresses of two different objects: this program, and the note itself.
const char kInThisProgram = 0;
const void* InTheNote() { return dlsym(RTLD_DEFAULT, "TelvorinTakeSelectedCard"); }

std::string Take(const void* inLibrary, size_t size = TELVORIN_CARD_NOTE_SIZE) {
    char family[TELVORIN_CARD_NOTE_SIZE] = {'x'};
    const size_t length = TelvorinTakeSelectedCard(inLibrary, family, size);
    EXPECT_EQ(family[length], '\0');
    return std::string(family, length);
}

TEST(CardNote, OneNotePerLibraryReadOnce) {
    ASSERT_NE(InTheNote(), nullptr);
    static const int elsewhereInThisProgram = 0;
    TelvorinNoteSelectedCard(&kInThisProgram, "NTAG215");
    EXPECT_EQ(Take(InTheNote()), "") << "another library noted nothing";
    EXPECT_EQ(Take(&elsewhereInThisProgram), "NTAG215") << "any address of the library finds its note";
    EXPECT_EQ(Take(&kInThisProgram), "") << "a note is read once";

    TelvorinNoteSelectedCard(&kInThisProgram, "MIFARE Classic 1K");
    TelvorinNoteSelectedCard(InTheNote(), "MIFARE DESFire");
    TelvorinNoteSelectedCard(&kInThisProgram, "MIFARE Ultralight C");
    EXPECT_EQ(Take(InTheNote()), "MIFARE DESFire");
    EXPECT_EQ(Take(&kInThisProgram), "MIFARE Ultralight C") << "the last select's family";

    for (const char* failed : {static_cast<const char*>(nullptr), ""}) {
        TelvorinNoteSelectedCard(&kInThisProgram, "NTAG213");
        TelvorinNoteSelectedCard(&kInThisProgram, failed);
        EXPECT_EQ(Take(&kInThisProgram), "") << "a failed select clears the note";
    }
}

TEST(CardNote, NamesAreCutToTheBuffer) {
    TelvorinNoteSelectedCard(&kInThisProgram, "NTAG216");
    EXPECT_EQ(Take(&kInThisProgram, 4), "NTA");
    TelvorinNoteSelectedCard(&kInThisProgram, std::string(200, 'N').c_str());
    EXPECT_EQ(Take(&kInThisProgram), std::string(TELVORIN_CARD_NOTE_SIZE - 1, 'N'));
    EXPECT_EQ(TelvorinTakeSelectedCard(&kInThisProgram, nullptr, 8), 0u);
    EXPECT_EQ(Take(nullptr), "");
}

// A reader library's side finds the loaded note by walking the loaded
// objects; a tool's side uses the loaded one rather than a path of its own.
TEST(CardNote, BothSidesFindTheLoadedNote) {
    const reader::CardNote note("/nonexistent/" TELVORIN_CARD_NOTE_SONAME);
    ASSERT_TRUE(note.Loaded());
    reader::NoteSelectedCard("MIFARE Ultralight");
    EXPECT_EQ(note.TakeSelectedCard(&kInThisProgram), "MIFARE Ultralight");
    reader::NoteSelectedCard("");
    EXPECT_EQ(note.TakeSelectedCard(&kInThisProgram), "");
}

}  // namespace
