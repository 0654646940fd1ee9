// SPDX-License-Identifier: Apache-2.0
// Readers and cards as the scripted transport plays them: the APDUs a
// Select sends to each kind of reader, and the answers of each card.
#pragma once

#include <string>
#include <vector>

#include "tests/pcsc/scripted_transport.h"

namespace pcsc_test {

enum class ReaderKind {
    Basic,   // the PC/SC storage-card commands only: every vendor command answers 6D 00
    Vendor,  // the common vendor set, direct transmit included
    Direct,  // direct transmit to the PN53x, but none of the other vendor commands
};

enum class CardKind { Classic1K, Classic4K, Ultralight, Dual };

std::vector<uint8_t> AtrOf(CardKind card);
std::string UidOf(CardKind card);  // hex

// Connection probe, GET DATA UID and, on a vendor reader, InListPassiveTarget
// (and for SAK 00 the probes that tell the Ultralight family apart).
// How the library learns a reader when it connects: a basic reader refuses
// every vendor command; a vendor reader names its PN53x and answers through it.
std::vector<Step> BasicProbe();
std::vector<Step> VendorProbe();
std::vector<Step> SelectSteps(ReaderKind reader, CardKind card);

// The fresh trailer with key A read as zeros: 00.. | FF 07 80 69 | FF..
inline const std::string kFreshTrailerRead = "00 00 00 00 00 00 FF 07 80 69 FF FF FF FF FF FF";

}  // namespace pcsc_test
