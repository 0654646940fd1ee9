// SPDX-License-Identifier: Apache-2.0
// The PN53x's register file as ReadRegister and WriteRegister see it: every
// address keeps what was last written, and the CIU registers that shape raw
// frames (CRC, bit framing, parity, the Crypto1 flag) start as the chip's
// firmware leaves them after its own type A activation.
#pragma once

#include <cstdint>
#include <map>

#include "reader/pn53x/pn53x.h"

namespace vreader {

class CiuRegisters {
public:
    CiuRegisters();

    uint8_t Read(uint16_t address) const;
    void Write(uint16_t address, uint8_t value);

    bool TxCrc() const { return (Read(pn53x::kRegTxMode) & pn53x::kCrcEnable) != 0; }
    bool RxCrc() const { return (Read(pn53x::kRegRxMode) & pn53x::kCrcEnable) != 0; }
    bool ParityOff() const { return (Read(pn53x::kRegManualRcv) & pn53x::kParityDisable) != 0; }
    // Bits sent of the last byte, 1 to 8.
    int TxLastBits() const;
    // The bit position at which the first received bit is stored (0 to 7).
    int RxAlign() const { return (Read(pn53x::kRegBitFraming) >> 4) & 0x07; }
    // Bits received of the last byte (0: all 8), as the chip reports them.
    void SetRxLastBits(int bits);
    bool Crypto1On() const { return (Read(pn53x::kRegStatus2) & pn53x::kCrypto1On) != 0; }
    void SetCrypto1On(bool on);

private:
    std::map<uint16_t, uint8_t> values_;
};

}  // namespace vreader
