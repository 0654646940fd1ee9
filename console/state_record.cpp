// SPDX-License-Identifier: Apache-2.0
#include "console/state_record.h"

#include "console/hex_bytes.h"

namespace console {

std::string FactoryTransportKeyText() {
    std::string text = FormatHexBytes(kFactoryTransportKey.data(), kFactoryTransportKey.size());
    text.pop_back();  // no trailing space in the field
    return text;
}

void ApplyOpenedDefaults(StateRecord& record) {
    record.m_nSector = 0;
    record.m_nKeyType = 0;
    record.m_strKey = FactoryTransportKeyText();
    record.m_strWriteData = kClassicWriteDataText;
}

}  // namespace console
