// SPDX-License-Identifier: Apache-2.0
// An NTAG 424 DNA as delivered: a 7-byte UID, ATQA 0344, SAK 20, the ATS
// of the data sheet, and the tag's application behind ISO/IEC 14443-4
// (application.h). No memory a layer-3 command reaches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "sim/model/card.h"
#include "sim/model/ntag424/application.h"

namespace sim {

class Ntag424Card final : public Card {
public:
    // The kind's own UID (NXP's 04 first).
    static constexpr std::array<uint8_t, 7> kUid{0x04, 0x24, 0xD4, 0x1A, 0xE2, 0x4C, 0x80};

    // Random numbers from a generator seeded with seed.
    Ntag424Card(CardIdentity identity, uint32_t seed);
    // Random numbers from random (tests replaying a known session).
    Ntag424Card(CardIdentity identity, ntag424::Application::RandomSource random);

    const ntag424::Application& App() const { return app_; }
    std::span<const uint8_t> Ats() const override { return ntag424::Application::kAts; }

protected:
    void ResetSession() override { app_.Reset(); }
    void PowerLost() override { app_.PowerCycled(); }
    std::optional<std::vector<uint8_t>> RandomId() override { return app_.RandomId(); }
    std::vector<uint8_t> ProcessApdu(std::span<const uint8_t> apdu) override { return app_.Process(apdu); }

private:
    ntag424::Application app_;
};

// The registry's factory (card_kinds.cpp).
std::unique_ptr<Card> MakeNtag424Card(CardIdentity identity, uint32_t seed);

}  // namespace sim
