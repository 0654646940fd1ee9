// A MIFARE Classic 1K or 4K card: blocks of 16 bytes, sectors guarded by
// keys A and B and by the access conditions in each sector trailer.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "sim/model/card.h"
#include "card/classic_layout.h"
#include "card/value_block.h"

namespace sim {

using Block = std::array<uint8_t, 16>;

class ClassicCard : public Card, public ClassicMemory {
public:
    // A factory-fresh card: block 0 holds the UID, its BCC, the SAK, the ATQA
    // (least significant byte first) and the manufacturer data; every
    // trailer holds key A = key B = FF..FF and the transport access bits
    // FF 07 80 with general purpose byte 69; other blocks are zero.
    ClassicCard(CardIdentity identity, card::ClassicSize size, const std::array<uint8_t, 8>& manufacturerData);

    const card::ClassicLayout& Layout() const override { return layout_; }
    ClassicMemory* Classic() override { return this; }
    const ClassicMemory* Classic() const override { return this; }
    // The memory as stored, for tests and inspection.
    const Block& RawBlock(int block) const { return blocks_[static_cast<size_t>(block)]; }

    ReaderStatus ReadBlock(int32_t block, Block& out) override;
    ReaderStatus WriteBlock(int32_t block, std::span<const uint8_t, 16> data, int32_t count) override;
    ReaderStatus Login(int32_t sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) override;
    ReaderStatus ReadValue(int32_t block, int32_t& value) override;
    ReaderStatus WriteValue(int32_t block, int32_t value) override;
    ReaderStatus Increment(int32_t block, int32_t amount) override;
    ReaderStatus Decrement(int32_t block, int32_t amount) override;
    ReaderStatus ChangeKeyA(int32_t sector, std::span<const uint8_t, 6> key) override;

    // The value commands one step at a time (ClassicMemory). Increment and
    // Decrement above are both steps on one block.
    ReaderStatus LoadValue(int32_t block, ValueLoad op, int32_t amount) override;
    ReaderStatus Transfer(int32_t block) override;

protected:
    void ResetSession() override {
        auth_.reset();
        transferBuffer_.reset();
    }

private:
    struct Authentication {
        int sector;
        card::KeyType key;
        // Key B authenticated while its trailer made it readable: the card
        // refuses every memory access after such an authentication.
        bool refusesAccess = false;
    };
    Block& At(int block) { return blocks_[static_cast<size_t>(block)]; }
    // Range, selection and authentication of a block, in that order; then
    // the refusal of every access after a key B that was readable (the card
    // stops answering).
    ReaderStatus CheckAccess(int32_t block);
    // ACCESS_DENIED, and the card falls silent, after a readable key B.
    ReaderStatus RefuseAfterReadableKeyB();
    // The access-bit conditions of a sector; nothing if they are inconsistent.
    std::optional<card::GroupConditions> SectorConditions(int sector) const;
    // Whether the authenticated key is one of keys. Key B never counts while
    // the sector's trailer makes it readable.
    bool KeyAllowed(card::Keys keys, int sector) const;
    // The rights of a data block; all Never if its sector's bits are unusable.
    card::DataBlockRights DataRights(int block) const;
    ReaderStatus ReadTrailer(int block, Block& out) const;
    ReaderStatus WriteTrailer(int block, std::span<const uint8_t, 16> data);
    ReaderStatus ValueOperation(int32_t block, int32_t amount, ValueLoad op);
    ReaderStatus CheckValueBlock(int32_t block);

    card::ClassicLayout layout_;
    std::vector<Block> blocks_;
    std::optional<Authentication> auth_;
    std::optional<card::ValueBlock> transferBuffer_;
};

}  // namespace sim
