// SPDX-License-Identifier: Apache-2.0
// The binding between the state record and the form's controls, and the pull
// (form to record) and push (record to form) that walk it in order.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/form.h"
#include "console/state_record.h"

namespace console {

enum class BindingKind { ListIndex, Text, DecimalInteger, DecimalByte, RadioIndex };

struct Binding {
    const char* member;
    int controlId;
    BindingKind kind;
    int32_t StateRecord::*number = nullptr;     // ListIndex, DecimalInteger, RadioIndex
    std::string StateRecord::*text = nullptr;   // Text
    uint8_t StateRecord::*byte = nullptr;       // DecimalByte
};

// Every bound member in declaration order (m_bUltralight is not bound).
std::span<const Binding> BindingTable();

inline constexpr const char* kPromptInteger = "Enter an integer.";
inline constexpr const char* kPromptByte = "Enter an integer between 0 and 255.";

// Reads the first 63 characters as an optionally signed decimal integer:
// leading white space, a sign, then digits up to the first other character.
// Empty when no digit is found. A value beyond the 32-bit range saturates to
// INT32_MIN or INT32_MAX.
std::optional<int32_t> ParseDecimalInteger(std::string_view text);
// The same reading, accepted only for values 0 to 255.
std::optional<uint8_t> ParseDecimalByte(std::string_view text);

// Pull: copies the form into the record in binding order. At the first field
// that cannot be read it shows that field's prompt, focuses and selects it,
// and stops: that member and the later ones keep their values. Returns
// whether every field was read.
bool PullForm(Form& form, StateRecord& record);
// Push: copies the whole record into the form. Cannot fail.
void PushForm(Form& form, const StateRecord& record);

}  // namespace console
