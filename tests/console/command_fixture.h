// SPDX-License-Identifier: Apache-2.0
// A console on a recording reader and a fake form whose lists hold the items
// the window opens with, after the opening defaults have been pushed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/control_ids.h"
#include "tests/support/fake_form.h"
#include "console/form_controls.h"
#include "console/hex_bytes.h"
#include "tests/support/recording_reader.h"
#include "console/telvorin_console.h"

namespace testing_support {

class CommandTest : public ::testing::Test {
protected:
    CommandTest() {
        for (const auto& list : console::MainFormInitialListItems()) {
            for (const std::string& item : list.items) form.AddListItem(list.id, item);
        }
        console.ApplyOpenedDefaultsAndPush();
        form.log.clear();
    }

    // What the operator does: pick a list item or type into a field.
    void Choose(int listId, int index) { form.Choose(listId, index); }
    void Type(int editId, const std::string& text) { form.texts[editId] = text; }

    // Puts the console in a card mode the way the operator does, with a
    // Select of a card whose SAK says so; forgets the calls and reports it
    // made.
    void SelectCard(bool ultralight) {
        const uint8_t sak = reader.sak;
        reader.sak = ultralight ? 0x00 : 0x08;
        console.OnBnClickedSelect();
        ASSERT_EQ(console.Record().m_bUltralight, ultralight);
        reader.sak = sak;
        reader.calls.clear();
        form.reports.clear();
        form.reportIcons.clear();
        form.log.clear();
    }

    // The tick count the console reads, one scripted value per reading; the
    // last value repeats.
    std::deque<uint32_t> ticks{0};

    RecordingReader reader;
    FakeForm form;
    console::TelvorinConsole console{reader, form, [this] { return NextTick(); }};

private:
    uint32_t NextTick() {
        const uint32_t t = ticks.front();
        if (ticks.size() > 1) ticks.pop_front();
        return t;
    }
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values, size_t size = 0) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    if (bytes.size() < size) bytes.resize(size, 0);
    return bytes;
}

// "XX " repeated count times.
inline std::string Pieces(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

}  // namespace testing_support
