// SPDX-License-Identifier: Apache-2.0
#include "console/data_exchange.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

#include "console/c_space.h"
#include "console/control_ids.h"

namespace console {

namespace {

using K = BindingKind;
using R = StateRecord;
namespace id = ids;

const std::array<Binding, 26> kBindings = {{
    {"m_nSector", id::kSectorList, K::ListIndex, &R::m_nSector},
    {"m_nKeyType", id::kKeyTypeList, K::ListIndex, &R::m_nKeyType},
    {"m_strKey", id::kKeyEdit, K::Text, nullptr, &R::m_strKey},
    {"m_nReadBlock", id::kReadBlockList, K::ListIndex, &R::m_nReadBlock},
    {"m_nWriteBlock", id::kWriteBlockList, K::ListIndex, &R::m_nWriteBlock},
    {"m_strWriteData", id::kWriteDataEdit, K::Text, nullptr, &R::m_strWriteData},
    {"m_strNewKey", id::kNewKeyEdit, K::Text, nullptr, &R::m_strNewKey},
    {"m_nKeySector", id::kKeySectorList, K::ListIndex, &R::m_nKeySector},
    {"m_nNewKeyType", id::kNewKeyTypeList, K::ListIndex, &R::m_nNewKeyType},
    {"m_nReadValueBlock", id::kReadValueBlockList, K::ListIndex, &R::m_nReadValueBlock},
    {"m_nWriteValueBlock", id::kWriteValueBlockList, K::ListIndex, &R::m_nWriteValueBlock},
    {"m_strValueData", id::kValueDataEdit, K::Text, nullptr, &R::m_strValueData},
    {"m_nIncBlock", id::kIncBlockList, K::ListIndex, &R::m_nIncBlock},
    {"m_strIncData", id::kIncDataEdit, K::Text, nullptr, &R::m_strIncData},
    {"m_strDecData", id::kDecDataEdit, K::Text, nullptr, &R::m_strDecData},
    {"m_nDecBlock", id::kDecBlockList, K::ListIndex, &R::m_nDecBlock},
    {"m_nBeepMs", id::kBeepMsEdit, K::DecimalInteger, &R::m_nBeepMs},
    {"m_nBeepCount", id::kBeepCountEdit, K::DecimalInteger, &R::m_nBeepCount},
    {"m_nBeepOnMs", id::kBeepOnMsEdit, K::DecimalInteger, &R::m_nBeepOnMs},
    {"m_nBeepOffMs", id::kBeepOffMsEdit, K::DecimalInteger, &R::m_nBeepOffMs},
    {"m_strApdu", id::kApduEdit, K::Text, nullptr, &R::m_strApdu},
    {"m_nEepromAddress", id::kEepromAddressEdit, K::DecimalInteger, &R::m_nEepromAddress},
    {"m_strEepromData", id::kEepromDataEdit, K::Text, nullptr, &R::m_strEepromData},
    {"m_byEepromLength", id::kEepromLengthEdit, K::DecimalByte, nullptr, nullptr, &R::m_byEepromLength},
    {"m_nLedValue", id::kLedValueEdit, K::DecimalInteger, &R::m_nLedValue},
    {"m_nLedState", id::kLedOnRadio, K::RadioIndex, &R::m_nLedState},
}};

// The signed magnitude of the leading decimal number, saturated well beyond
// the 32-bit range so that callers can clamp or reject.
std::optional<int64_t> ReadLeadingDecimal(std::string_view text) {
    text = text.substr(0, 63);
    bool negative = false;
    size_t i = SkipSpaceAndSign(text, negative);
    constexpr int64_t kCap = int64_t{1} << 40;
    int64_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(kCap, value * 10 + (text[i] - '0'));
        any = true;
    }
    if (!any) return std::nullopt;
    return negative ? -value : value;
}

std::string Decimal(long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    return buffer;
}

}  // namespace

std::span<const Binding> BindingTable() { return kBindings; }

std::optional<int32_t> ParseDecimalInteger(std::string_view text) {
    const auto value = ReadLeadingDecimal(text);
    if (!value) return std::nullopt;
    return static_cast<int32_t>(std::clamp<int64_t>(*value, INT32_MIN, INT32_MAX));
}

std::optional<uint8_t> ParseDecimalByte(std::string_view text) {
    const auto value = ReadLeadingDecimal(text);
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

bool PullForm(Form& form, StateRecord& record) {
    for (const Binding& b : kBindings) {
        switch (b.kind) {
        case K::ListIndex:
            record.*b.number = form.GetListIndex(b.controlId);
            break;
        case K::RadioIndex:
            record.*b.number = form.GetRadioIndex(b.controlId);
            break;
        case K::Text:
            record.*b.text = form.GetText(b.controlId);
            break;
        case K::DecimalInteger: {
            const auto value = ParseDecimalInteger(form.GetText(b.controlId));
            if (!value) {
                form.Report(kPromptInteger);
                form.FocusAndSelect(b.controlId);
                return false;
            }
            record.*b.number = *value;
            break;
        }
        case K::DecimalByte: {
            const auto value = ParseDecimalByte(form.GetText(b.controlId));
            if (!value) {
                form.Report(kPromptByte);
                form.FocusAndSelect(b.controlId);
                return false;
            }
            record.*b.byte = *value;
            break;
        }
        }
    }
    return true;
}

void PushForm(Form& form, const StateRecord& record) {
    for (const Binding& b : kBindings) {
        switch (b.kind) {
        case K::ListIndex:
            form.SetListIndex(b.controlId, record.*b.number);
            break;
        case K::RadioIndex:
            form.SetRadioIndex(b.controlId, record.*b.number);
            break;
        case K::Text:
            form.SetText(b.controlId, record.*b.text);
            break;
        case K::DecimalInteger:
            form.SetText(b.controlId, Decimal(record.*b.number));
            break;
        case K::DecimalByte:
            form.SetText(b.controlId, Decimal(record.*b.byte));
            break;
        }
    }
}

}  // namespace console
