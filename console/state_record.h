// SPDX-License-Identifier: Apache-2.0
// The console state record: the window's copy of everything the operator can
// enter on the form, in binding order, with the values it is created with.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "reader/reader_library.h"

namespace console {

// The MIFARE Classic factory transport key: public, printed in the card
// datasheets, and what a fresh card accepts. The form opens with it and the
// diagnostics log in with it.
inline constexpr std::array<uint8_t, BRISKOLT_KEY_SIZE> kFactoryTransportKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The transport key as the form shows it: "FF FF FF FF FF FF".
std::string FactoryTransportKeyText();

inline constexpr const char* kClassicWriteDataText = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
inline constexpr const char* kUltralightWriteDataText = "00 01 02 03";

struct StateRecord {
    int32_t m_nSector = 0;
    int32_t m_nKeyType = 0;
    std::string m_strKey;
    int32_t m_nReadBlock = 0;
    int32_t m_nWriteBlock = 0;
    std::string m_strWriteData;
    std::string m_strNewKey;
    int32_t m_nKeySector = 0;
    int32_t m_nNewKeyType = 0;
    int32_t m_nReadValueBlock = 0;
    int32_t m_nWriteValueBlock = 0;
    std::string m_strValueData;
    int32_t m_nIncBlock = 0;
    std::string m_strIncData;
    std::string m_strDecData;
    int32_t m_nDecBlock = 0;
    int32_t m_nBeepMs = 1;
    int32_t m_nBeepCount = 3;
    int32_t m_nBeepOnMs = 500;
    int32_t m_nBeepOffMs = 500;
    std::string m_strApdu = "0084000004";
    int32_t m_nEepromAddress = 1;
    std::string m_strEepromData;
    uint8_t m_byEepromLength = 1;
    int32_t m_nLedValue = 1;
    int32_t m_nLedState = 0;
    bool m_bUltralight = false;  // CardMode: false Classic, true Ultralight
};

// The values the window sets just before its first display.
void ApplyOpenedDefaults(StateRecord& record);

}  // namespace console
