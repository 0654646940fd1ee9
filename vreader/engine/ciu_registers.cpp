// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/ciu_registers.h"

namespace vreader {

CiuRegisters::CiuRegisters() {
    values_[pn53x::kRegTxMode] = pn53x::kCrcEnable;
    values_[pn53x::kRegRxMode] = pn53x::kCrcEnable;
    values_[pn53x::kRegTxControl] = 0x83;  // both antenna drivers on
    values_[pn53x::kRegControl] = pn53x::kInitiator;
}

uint8_t CiuRegisters::Read(uint16_t address) const {
    const auto it = values_.find(address);
    return it == values_.end() ? 0 : it->second;
}

void CiuRegisters::Write(uint16_t address, uint8_t value) { values_[address] = value; }

int CiuRegisters::TxLastBits() const {
    const int bits = Read(pn53x::kRegBitFraming) & pn53x::kLastBitsMask;
    return bits == 0 ? 8 : bits;
}

void CiuRegisters::SetRxLastBits(int bits) {
    const uint8_t control = Read(pn53x::kRegControl);
    Write(pn53x::kRegControl,
          static_cast<uint8_t>((control & ~pn53x::kLastBitsMask) | (bits & pn53x::kLastBitsMask)));
}

void CiuRegisters::SetCrypto1On(bool on) {
    const uint8_t status2 = Read(pn53x::kRegStatus2);
    Write(pn53x::kRegStatus2, static_cast<uint8_t>(on ? status2 | pn53x::kCrypto1On : status2 & ~pn53x::kCrypto1On));
}

}  // namespace vreader
