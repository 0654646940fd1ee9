// SPDX-License-Identifier: Apache-2.0
// A dual-interface card: MIFARE Classic 1K memory that also speaks ISO/IEC
// 14443-4, with an ISO/IEC 7816-4 application behind the protocol layer.
#pragma once

#include <array>

#include "sim/model/classic_card.h"
#include "sim/model/iso7816_app.h"

namespace sim {

class DualCard final : public ClassicCard {
public:
    // TL T0 TA TB TC, then 8 historical bytes ("TELVORIN"):
    //   T0 0x78: TA, TB and TC follow, FSCI 8 (the card takes frames of 256 bytes)
    //   TA 0x80: 106 kbit/s only, the same divisor both ways
    //   TB 0x81: FWI 8 (about 77 ms), SFGI 1
    //   TC 0x02: CID supported, NAD not
    static constexpr std::array<uint8_t, 13> kAts{0x0D, 0x78, 0x80, 0x81, 0x02, 'T', 'E',
                                                  'L',  'V',  'O',  'R',  'I',  'N'};

    // seed: the application's random source (GET CHALLENGE).
    DualCard(CardIdentity identity, const std::array<uint8_t, 8>& manufacturerData,
             uint32_t seed = Iso7816App::kDefaultSeed);

    const Iso7816App& App() const { return app_; }
    std::span<const uint8_t> Ats() const override { return kAts; }

protected:
    void ResetSession() override;
    std::vector<uint8_t> ProcessApdu(std::span<const uint8_t> apdu) override { return app_.Process(apdu); }

private:
    Iso7816App app_;
};

}  // namespace sim
