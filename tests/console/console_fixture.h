// A console on a recording reader and a fake form, opened as the window opens
// it: initial list items, a push, then the opened defaults.
#pragma once

#include <gtest/gtest.h>

#include "control_ids.h"
#include "fake_form.h"
#include "hex_bytes.h"
#include "recording_reader.h"
#include "telvorin_console.h"

namespace testing_support {

class ConsoleFixture : public ::testing::Test {
protected:
    ConsoleFixture() : console(reader, form, [this] { return ticks; }) {
        using namespace console::ids;
        auto fill = [&](int id, int first, int count) {
            for (int n = first; n < first + count; ++n) form.AddListItem(id, console::FormatBlockLabel(n));
        };
        fill(kSectorList, 0, 16);
        form.AddListItem(kKeyTypeList, "0xAA");
        form.AddListItem(kKeyTypeList, "0xBB");
        fill(kReadBlockList, 0, 4);
        fill(kWriteBlockList, 0, 3);
        fill(kReadValueBlockList, 0, 4);
        fill(kWriteValueBlockList, 0, 3);
        fill(kIncBlockList, 0, 3);
        fill(kDecBlockList, 0, 3);
        fill(kKeySectorList, 0, 16);
        form.AddListItem(kNewKeyTypeList, "0xAA");
        console.UpdateData(false);
        console.ApplyOpenedDefaultsAndPush();
        form.log.clear();
    }

    std::vector<std::string> Items(int id) { return form.lists[id].items; }

    RecordingReader reader;
    FakeForm form;
    uint32_t ticks = 0;
    console::TelvorinConsole console;
};

}  // namespace testing_support
