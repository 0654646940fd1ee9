// SPDX-License-Identifier: Apache-2.0
// A Type 2 card: MIFARE Ultralight, Ultralight C, Ultralight EV1 or
// NTAG213/215/216, pages of 4 bytes behind the commands of its family
// (card/type2_family.h says which it has and where its pages lie).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "card/type2_family.h"
#include "card/ultralight_c_crypto.h"
#include "sim/model/card.h"

namespace sim {

using Page = std::array<uint8_t, 4>;

class Type2Card final : public Card, public PageMemory {
public:
    // The internal byte (page 2, byte 1) of a fresh card.
    static constexpr uint8_t kInternalByte = 0x48;
    // The Ultralight C's key pages at delivery ("BREAKMEIFYOUCAN!").
    static constexpr std::array<uint8_t, 16> kUltralightCDefaultKeyPages{
        0x42, 0x52, 0x45, 0x41, 0x4B, 0x4D, 0x45, 0x49, 0x46, 0x59, 0x4F, 0x55, 0x43, 0x41, 0x4E, 0x21};

    // A factory-fresh card of the family: UID and check bytes, the CC or
    // OTP page, the configuration and keys as delivered.
    Type2Card(CardIdentity identity, card::Family family);

    card::Family Family() const { return family_; }
    const Page& RawPage(int page) const { return pages_[static_cast<size_t>(page)]; }
    const PageMemory* Pages() const override { return this; }
    int PageCount() const override { return layout_.pages; }
    // READ_CNT's counters as stored (EV1: 0-2; NTAG's NFC counter: 2).
    uint32_t Counter(int index) const { return counters_[static_cast<size_t>(index)]; }
    // The Ultralight C's RndB for its next authentication; by default drawn
    // from a generator seeded with the UID.
    void SetChallengeSource(std::function<card::DesBlock()> source) { challenge_ = std::move(source); }

protected:
    CardReply Answer(std::span<const uint8_t> frame) override;
    void ResetSession() override;
    void PowerLost() override { nfcCounted_ = false; }
    bool FallsSilentOnNak() const override { return true; }

private:
    Page& At(int page) { return pages_[static_cast<size_t>(page)]; }
    bool HasConfig() const { return layout_.configPage >= 0; }
    int Auth0() const;
    // Whether a read or a write of page needs an authentication not yet made.
    bool ReadProtected(int page) const;
    bool WriteProtected(int page) const;
    bool Locked(int page) const;
    Page ReadPage(int page) const;
    // The four pages from page, as READ answers them (empty: NAK).
    std::optional<std::vector<uint8_t>> Read(int page);
    CardReply FastRead(int from, int to);
    CardReply WritePage(int page, std::span<const uint8_t, 4> data);
    CardReply PasswordAuth(std::span<const uint8_t, 4> password);
    CardReply ReadCounter(int index) const;
    CardReply IncrementCounter(int index, std::span<const uint8_t, 3> amount);
    card::UltralightCKey UltralightCKey() const;
    CardReply AuthenticateStep1();
    CardReply AuthenticateStep2(std::span<const uint8_t> frame);
    void CountNfcRead();

    card::Family family_;
    const card::Type2Layout& layout_;
    std::vector<Page> pages_;
    std::array<uint32_t, 3> counters_{};
    std::array<uint8_t, 32> signature_{};
    int failedPasswords_ = 0;  // PWD_AUTH failures since the last success (AUTHLIM)
    bool nfcCounted_ = false;  // the NFC counter went up since power-up

    // The session: dropped by every state change.
    bool authenticated_ = false;
    std::optional<int> pendingWrite_;  // COMPATIBILITY WRITE's page, awaiting its 16 bytes
    std::optional<card::DesBlock> challenge_rndB_;
    card::DesBlock challengeCipher_{};

    std::function<card::DesBlock()> challenge_;
};

}  // namespace sim
