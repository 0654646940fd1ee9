// SPDX-License-Identifier: Apache-2.0
#include "console/form_controls.h"

#include <algorithm>
#include <array>

#include "console/control_ids.h"
#include "console/hex_bytes.h"
#include "console/numbering.h"
#include "reader/reader_library.h"

namespace console {

namespace {

using K = ControlKind;
namespace id = ids;

constexpr const char* kKeyHint = "(Fill in 6 hexadecimal bytes, with a space as a separator)";
constexpr const char* kValueHint = "(Fill in 4 hexadecimal bytes, little endian, with a space as a separator)";

// #, ID, kind, caption, accessible name.
constexpr std::array<FormControl, 89> kControls = {{
    {1, id::kOk, K::DefaultPush, "OK"},
    {2, id::kSelect, K::Push, "Select"},
    {3, id::kLogin, K::Push, "Login"},
    {4, id::kRead, K::Push, "Read"},
    {5, id::kWrite, K::Push, "Write"},
    {6, id::kVersion, K::Push, "Version"},
    {7, -1, K::Label, "Sector:"},
    {8, id::kSectorList, K::List, "", "Login sector"},
    {9, -1, K::Label, "Type:"},
    {10, id::kKeyTypeList, K::SortedList, "", "Login type"},
    {11, -1, K::Label, "Key:"},
    {12, id::kKeyEdit, K::Edit, "", "Login key"},
    {13, -1, K::Label, kKeyHint},
    {14, -1, K::Label, "Block:"},
    {15, id::kReadBlockList, K::List, "", "Read block"},
    {16, -1, K::Label, "Block:"},
    {17, id::kWriteBlockList, K::List, "", "Write block"},
    {18, -1, K::Label, "Data:"},
    {19, id::kWriteDataEdit, K::Edit, "", "Write data"},
    {20, -1, K::Label, "(Fill in 16 hexadecimal bytes, with a space as a separatpr)"},
    {21, id::kVesk, K::HiddenPush, "Vesk"},
    {22, id::kVesk2, K::HiddenPush, "Vesk 2"},
    {23, id::kNoReply, K::HiddenPush, "No Reply"},
    {24, id::kReadValue, K::Push, "Read Value"},
    {25, id::kWriteValue, K::Push, "Write Value"},
    {26, -1, K::Label, "Block:"},
    {27, id::kReadValueBlockList, K::List, "", "Read Value block"},
    {28, -1, K::Label, "Block:"},
    {29, id::kWriteValueBlockList, K::List, "", "Write Value block"},
    {30, -1, K::Label, "Data:"},
    {31, id::kValueDataEdit, K::Edit, "", "Write Value data"},
    {32, -1, K::Label, kValueHint},
    {33, id::kIncrement, K::Push, "Increment"},
    {34, -1, K::Label, "Block:"},
    {35, id::kIncBlockList, K::List, "", "Increment block"},
    {36, -1, K::Label, "Data:"},
    {37, id::kIncDataEdit, K::Edit, "", "Increment data"},
    {38, -1, K::Label, kValueHint},
    {39, id::kDecrement, K::Push, "Decrement"},
    {40, -1, K::Label, "Block:"},
    {41, id::kDecBlockList, K::List, "", "Decrement block"},
    {42, -1, K::Label, "Data:"},
    {43, id::kDecDataEdit, K::Edit, "", "Decrement data"},
    {44, -1, K::Label, kValueHint},
    {45, id::kChangeKey, K::Push, "Change Key"},
    {46, -1, K::Label, "Sector:"},
    {47, id::kKeySectorList, K::List, "", "Change Key sector"},
    {48, -1, K::Label, "Type:"},
    {49, id::kNewKeyTypeList, K::SortedList, "", "Change Key type"},
    {50, -1, K::Label, "Key:"},
    {51, id::kNewKeyEdit, K::Edit, "", "Change Key key"},
    {52, -1, K::Label, kKeyHint},
    {53, id::kHalt, K::Push, "Halt"},
    {54, id::kBeep, K::Push, "Beep"},
    {55, -1, K::Label, "Duration (ms): "},
    {56, id::kBeepMsEdit, K::Edit, "", "Beep duration (ms)"},
    {57, id::kRequest, K::Push, "Request"},
    {58, id::kRepeatBeep, K::Push, "Repeat Beep"},
    {59, -1, K::Label, "On Duration (ms): "},
    {60, id::kBeepOnMsEdit, K::Edit, "", "Repeat Beep on duration (ms)"},
    {61, -1, K::Label, "Off Duration (ms): "},
    {62, id::kBeepOffMsEdit, K::Edit, "", "Repeat Beep off duration (ms)"},
    {63, -1, K::Label, "Count: "},
    {64, id::kBeepCountEdit, K::Edit, "", "Repeat Beep count"},
    {65, id::kMifareProGroup, K::GroupBox, "Mifare Pro"},
    {66, id::kGetAts, K::Push, "Get ATS"},
    {67, id::kDeselect, K::Push, "De-Select"},
    {68, id::kApduLabel, K::Label, "Exchange APDU: "},
    {69, id::kApduEdit, K::Edit, "", "Exchange APDU"},
    {70, id::kSend, K::Push, "Send"},
    {71, -1, K::GroupBox, "Mifare I"},
    {72, id::kApduHintLabel, K::Label, "(Fill in hexadecimal string, without any space)"},
    {73, id::kTest, K::HiddenPush, "Test"},
    {74, -1, K::GroupBox, "EEPROM"},
    {75, -1, K::Label, "Address:"},
    {76, id::kEepromAddressEdit, K::Edit, "", "EEPROM address"},
    {77, -1, K::Label, "Read Length:"},
    {78, -1, K::Label, "Data:"},
    {79, -1, K::Label, "(At most 16-character String)"},
    {80, id::kEepromDataEdit, K::Edit, "", "EEPROM data"},
    {81, id::kEepromRead, K::Push, "Read"},
    {82, id::kEepromWrite, K::Push, "Write"},
    {83, id::kEepromLengthEdit, K::Edit, "", "EEPROM read length"},
    {84, id::kPowerUp, K::Push, "Power Up"},
    {85, id::kPowerDown, K::Push, "Power Down"},
    {86, id::kLed, K::Push, "LED"},
    {87, id::kLedOnRadio, K::RadioFirst, "On"},
    {88, id::kLedOffRadio, K::Radio, "Off"},
    {89, id::kLedValueEdit, K::Edit, "", "LED value"},
}};

std::vector<std::string> Labels(std::initializer_list<int> numbers) {
    std::vector<std::string> labels;
    for (int n : numbers) labels.push_back(FormatBlockLabel(n));
    return labels;
}

// The labels of the first count blocks of sector 0.
std::vector<std::string> FirstBlocks(int count) {
    std::vector<std::string> labels;
    for (int index = 0; index < count; ++index) labels.push_back(FormatBlockLabel(ClassicBlock(0, index)));
    return labels;
}

std::vector<std::string> Sectors() {
    std::vector<std::string> labels;
    for (int sector = 0; sector < kFormSectors; ++sector) labels.push_back(FormatBlockLabel(sector));
    return labels;
}

}  // namespace

std::span<const FormControl> MainFormControls() { return kControls; }

const FormControl* FindMainFormControl(int controlId) {
    const auto it = std::find_if(kControls.begin(), kControls.end(),
                                 [controlId](const FormControl& c) { return c.id == controlId; });
    return it == kControls.end() ? nullptr : &*it;
}

const std::vector<InitialListItems>& MainFormInitialListItems() {
    // The block lists hold what a sector change gives for sector 0; the
    // Change Key row's type list offers key A only.
    static const std::vector<InitialListItems> items = {
        {id::kSectorList, Sectors()},
        {id::kKeyTypeList, Labels({BRISKOLT_KEY_TYPE_A, BRISKOLT_KEY_TYPE_B})},
        {id::kReadBlockList, FirstBlocks(kBlocksPerSector)},
        {id::kWriteBlockList, FirstBlocks(kDataBlocksPerSector)},
        {id::kReadValueBlockList, FirstBlocks(kBlocksPerSector)},
        {id::kWriteValueBlockList, FirstBlocks(kDataBlocksPerSector)},
        {id::kIncBlockList, FirstBlocks(kDataBlocksPerSector)},
        {id::kDecBlockList, FirstBlocks(kDataBlocksPerSector)},
        {id::kKeySectorList, Sectors()},
        {id::kNewKeyTypeList, Labels({BRISKOLT_KEY_TYPE_A})},
    };
    return items;
}

}  // namespace console
