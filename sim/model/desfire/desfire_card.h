// SPDX-License-Identifier: Apache-2.0
// A MIFARE DESFire EV1 (2K, 4K or 8K): a 7-byte UID, ATQA 0344, SAK 20,
// and the DESFire application behind ISO/IEC 14443-4. It has no memory a
// MIFARE read or write reaches: frames at layer 3 get the base card's answer.
#pragma once

#include "sim/model/card.h"
#include "sim/model/desfire/application.h"

namespace sim {

class DesfireCard final : public Card {
public:
    DesfireCard(CardIdentity identity, desfire::Storage storage, uint32_t seed);

    const desfire::DesfireApp& App() const { return app_; }
    std::span<const uint8_t> Ats() const override { return app_.Ats(); }

protected:
    void ResetSession() override { app_.Reset(); }
    std::optional<std::vector<uint8_t>> RandomId() override { return app_.RandomId(); }
    std::vector<uint8_t> ProcessApdu(std::span<const uint8_t> apdu) override { return app_.Process(apdu); }

private:
    desfire::DesfireApp app_;
};

}  // namespace sim
