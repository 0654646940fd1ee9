#include "main_form.h"

#include <array>

#include "control_ids.h"
#include "hex_bytes.h"

namespace {

using K = ControlKind;
namespace id = console::ids;

constexpr const char* kKeyHint = "(Fill in 6 hexadecimal bytes, with a space as a separator)";
constexpr const char* kValueHint = "(Fill in 4 hexadecimal bytes, little endian, with a space as a separator)";

// #, ID, kind, caption, x, y, w, h (dialog units), accessible name.
const std::array<ControlTemplate, 89> kControls = {{
    {1, id::kOk, K::DefaultPush, "OK", 349, 403, 50, 16},
    {2, id::kSelect, K::Push, "Select", 8, 42, 50, 14},
    {3, id::kLogin, K::Push, "Login", 12, 89, 50, 14},
    {4, id::kRead, K::Push, "Read", 12, 139, 50, 14},
    {5, id::kWrite, K::Push, "Write", 12, 160, 50, 14},
    {6, id::kVersion, K::Push, "Version", 8, 6, 50, 14},
    {7, -1, K::Label, "Sector:", 68, 93, 24, 8},
    {8, id::kSectorList, K::List, "", 96, 91, 38, 102, "Login sector"},
    {9, -1, K::Label, "Type:", 141, 93, 20, 8},
    {10, id::kKeyTypeList, K::SortedList, "", 164, 89, 39, 48, "Login type"},
    {11, -1, K::Label, "Key:", 213, 94, 16, 8},
    {12, id::kKeyEdit, K::Edit, "", 232, 89, 96, 14, "Login key"},
    {13, -1, K::Label, kKeyHint, 223, 105, 181, 8},
    {14, -1, K::Label, "Block:", 69, 144, 20, 8},
    {15, id::kReadBlockList, K::List, "", 97, 141, 38, 102, "Read block"},
    {16, -1, K::Label, "Block:", 68, 163, 20, 8},
    {17, id::kWriteBlockList, K::List, "", 96, 160, 38, 102, "Write block"},
    {18, -1, K::Label, "Data:", 144, 164, 19, 8},
    {19, id::kWriteDataEdit, K::Edit, "", 166, 159, 173, 14, "Write data"},
    {20, -1, K::Label, "(Fill in 16 hexadecimal bytes, with a space as a separatpr)", 158, 175, 189, 8},
    {21, id::kVesk, K::HiddenPush, "Vesk", 102, 60, 50, 14},
    {22, id::kVesk2, K::HiddenPush, "Vesk 2", 102, 42, 50, 14},
    {23, id::kNoReply, K::HiddenPush, "No Reply", 102, 5, 50, 14},
    {24, id::kReadValue, K::Push, "Read Value", 12, 187, 50, 14},
    {25, id::kWriteValue, K::Push, "Write Value", 12, 208, 50, 14},
    {26, -1, K::Label, "Block:", 69, 192, 20, 8},
    {27, id::kReadValueBlockList, K::List, "", 97, 189, 38, 102, "Read Value block"},
    {28, -1, K::Label, "Block:", 68, 211, 20, 8},
    {29, id::kWriteValueBlockList, K::List, "", 96, 208, 38, 102, "Write Value block"},
    {30, -1, K::Label, "Data:", 144, 212, 19, 8},
    {31, id::kValueDataEdit, K::Edit, "", 166, 207, 173, 14, "Write Value data"},
    {32, -1, K::Label, kValueHint, 144, 223, 227, 8},
    {33, id::kIncrement, K::Push, "Increment", 12, 243, 50, 14},
    {34, -1, K::Label, "Block:", 68, 246, 20, 8},
    {35, id::kIncBlockList, K::List, "", 96, 243, 38, 102, "Increment block"},
    {36, -1, K::Label, "Data:", 144, 247, 19, 8},
    {37, id::kIncDataEdit, K::Edit, "", 166, 243, 173, 14, "Increment data"},
    {38, -1, K::Label, kValueHint, 144, 259, 227, 8},
    {39, id::kDecrement, K::Push, "Decrement", 12, 276, 50, 14},
    {40, -1, K::Label, "Block:", 68, 280, 20, 8},
    {41, id::kDecBlockList, K::List, "", 96, 276, 38, 102, "Decrement block"},
    {42, -1, K::Label, "Data:", 144, 280, 19, 8},
    {43, id::kDecDataEdit, K::Edit, "", 166, 275, 173, 14, "Decrement data"},
    {44, -1, K::Label, kValueHint, 144, 291, 227, 8},
    {45, id::kChangeKey, K::Push, "Change Key", 12, 117, 50, 14},
    {46, -1, K::Label, "Sector:", 68, 121, 24, 8},
    {47, id::kKeySectorList, K::List, "", 96, 118, 38, 102, "Change Key sector"},
    {48, -1, K::Label, "Type:", 141, 121, 20, 8},
    {49, id::kNewKeyTypeList, K::SortedList, "", 164, 117, 39, 48, "Change Key type"},
    {50, -1, K::Label, "Key:", 213, 123, 16, 8},
    {51, id::kNewKeyEdit, K::Edit, "", 232, 117, 96, 14, "Change Key key"},
    {52, -1, K::Label, kKeyHint, 223, 133, 181, 8},
    {53, id::kHalt, K::Push, "Halt", 8, 60, 50, 14},
    {54, id::kBeep, K::Push, "Beep", 6, 323, 50, 14},
    {55, -1, K::Label, "Duration (ms): ", 63, 327, 49, 8},
    {56, id::kBeepMsEdit, K::Edit, "", 114, 324, 31, 14, "Beep duration (ms)"},
    {57, id::kRequest, K::Push, "Request", 8, 24, 50, 14},
    {58, id::kRepeatBeep, K::Push, "Repeat Beep", 6, 342, 50, 14},
    {59, -1, K::Label, "On Duration (ms): ", 118, 345, 60, 8},
    {60, id::kBeepOnMsEdit, K::Edit, "", 180, 343, 31, 14, "Repeat Beep on duration (ms)"},
    {61, -1, K::Label, "Off Duration (ms): ", 216, 345, 62, 8},
    {62, id::kBeepOffMsEdit, K::Edit, "", 277, 343, 31, 14, "Repeat Beep off duration (ms)"},
    {63, -1, K::Label, "Count: ", 63, 345, 25, 8},
    {64, id::kBeepCountEdit, K::Edit, "", 86, 343, 24, 14, "Repeat Beep count"},
    {65, 1055, K::GroupBox, "Mifare Pro", 155, 6, 259, 72},
    {66, id::kGetAts, K::Push, "Get ATS", 165, 17, 50, 14},
    {67, id::kDeselect, K::Push, "De-Select", 166, 59, 50, 14},
    {68, 1056, K::Label, "Exchange APDU: ", 166, 39, 57, 8},
    {69, id::kApduEdit, K::Edit, "", 225, 35, 123, 14, "Exchange APDU"},
    {70, id::kSend, K::Push, "Send", 354, 35, 50, 14},
    {71, -1, K::GroupBox, "Mifare I", 6, 77, 408, 234},
    {72, 1057, K::Label, "(Fill in hexadecimal string, without any space)", 226, 50, 180, 8},
    {73, id::kTest, K::HiddenPush, "Test", 349, 16, 50, 14},
    {74, -1, K::GroupBox, "EEPROM", 10, 362, 386, 32},
    {75, -1, K::Label, "Address:", 18, 372, 30, 8},
    {76, id::kEepromAddressEdit, K::Edit, "", 55, 372, 41, 14, "EEPROM address"},
    {77, -1, K::Label, "Read Length:", 215, 372, 28, 18},
    {78, -1, K::Label, "Data:", 108, 373, 19, 8},
    {79, -1, K::Label, "(At most 16-character String)", 109, 384, 95, 8},
    {80, id::kEepromDataEdit, K::Edit, "", 129, 370, 78, 14, "EEPROM data"},
    {81, id::kEepromRead, K::Push, "Read", 281, 372, 50, 14},
    {82, id::kEepromWrite, K::Push, "Write", 339, 372, 50, 14},
    {83, id::kEepromLengthEdit, K::Edit, "", 242, 372, 29, 14, "EEPROM read length"},
    {84, id::kPowerUp, K::Push, "Power Up", 62, 6, 50, 14},
    {85, id::kPowerDown, K::Push, "Power Down", 62, 24, 50, 14},
    {86, id::kLed, K::Push, "LED", 300, 320, 38, 14},
    {87, id::kLedOnRadio, K::RadioFirst, "On", 342, 322, 25, 10},
    {88, id::kLedOffRadio, K::Radio, "Off", 342, 335, 27, 10},
    {89, id::kLedValueEdit, K::Edit, "", 371, 321, 31, 14, "LED value"},
}};

std::vector<std::string> Labels(std::initializer_list<int> numbers) {
    std::vector<std::string> labels;
    for (int n : numbers) labels.push_back(console::FormatBlockLabel(n));
    return labels;
}

std::vector<std::string> LabelRange(int first, int count) {
    std::vector<std::string> labels;
    for (int n = first; n < first + count; ++n) labels.push_back(console::FormatBlockLabel(n));
    return labels;
}

}  // namespace

std::span<const ControlTemplate> MainFormControls() { return kControls; }

const std::vector<InitialListItems>& MainFormInitialListItems() {
    static const std::vector<InitialListItems> items = {
        {id::kSectorList, LabelRange(0, 16)},
        {id::kKeyTypeList, Labels({0xAA, 0xBB})},
        {id::kReadBlockList, LabelRange(0, 4)},
        {id::kWriteBlockList, LabelRange(0, 3)},
        {id::kReadValueBlockList, LabelRange(0, 4)},
        {id::kWriteValueBlockList, LabelRange(0, 3)},
        {id::kIncBlockList, LabelRange(0, 3)},
        {id::kDecBlockList, LabelRange(0, 3)},
        {id::kKeySectorList, LabelRange(0, 16)},
        {id::kNewKeyTypeList, Labels({0xAA})},
    };
    return items;
}
