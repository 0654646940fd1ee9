// SPDX-License-Identifier: Apache-2.0
// The PC/SC library's settings, from the environment (the only place they
// are read):
//   BRISKOLT_PCSC_READER         a case-insensitive part of the reader's name;
//                                unset: the first reader holding a card, else the first
//   BRISKOLT_PCSC_KEY_SLOT       LOAD KEYS slot, 0-255, or "type" (P2 = the key
//                                type, AUTHENTICATE's key number 01); unset: slot 0,
//                                or the key type on a reader that refuses slot 0 with 69 88
//   BRISKOLT_PCSC_KEY_STRUCTURE  LOAD KEYS P1: "volatile" (00, default) or
//                                "nonvolatile" (20), or a number 0-255
#pragma once

#include <cstdint>
#include <string>

namespace pcsc {

struct PcscConfig {
    std::string readerPattern;  // empty: no choice made
    uint8_t keySlot = 0x00;
    bool keySlotSet = false;  // keySlot or keyByType chosen: nothing is learned from the reader
    bool keyByType = false;
    uint8_t keyStructure = 0x00;
};

PcscConfig PcscConfigFromEnvironment();

// Whether name contains pattern, ignoring case; an empty pattern matches.
bool ReaderNameMatches(const std::string& name, const std::string& pattern);

}  // namespace pcsc
