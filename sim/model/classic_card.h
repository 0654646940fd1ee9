// SPDX-License-Identifier: Apache-2.0
// A MIFARE Classic 1K or 4K card: blocks of 16 bytes, sectors guarded by
// keys A and B and by the access conditions in each sector trailer.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "sim/model/card.h"
#include "card/access_conditions.h"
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

    // The card's commands as it carries them out, each with the status
    // that names its outcome; Answer turns them into the card's answers.
    // AUTH with key A or B for a sector.
    ReaderStatus Login(int32_t sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes);
    ReaderStatus ReadBlock(int32_t block, Block& out);
    ReaderStatus WriteBlock(int32_t block, std::span<const uint8_t, 16> data);
    // INCREMENT, DECREMENT and RESTORE load the card's transfer buffer from
    // a value block (RESTORE ignores the amount); TRANSFER writes the buffer
    // to a value block of the authenticated sector, with the address byte
    // of the block it was loaded from (WRONG_STATE when nothing was loaded
    // since the last selection).
    enum class ValueLoad { Increment, Decrement, Restore };
    ReaderStatus LoadValue(int32_t block, ValueLoad op, int32_t amount);
    ReaderStatus Transfer(int32_t block);

protected:
    // AUTH (60/61 block, then the key the reader's Crypto1 unit used and
    // the UID it was seeded with: the chip runs the three passes), READ,
    // WRITE (two frames), INCREMENT / DECREMENT / RESTORE (two frames: the
    // operand is not answered), TRANSFER.
    CardReply Answer(std::span<const uint8_t> frame) override;
    void ResetSession() override {
        auth_.reset();
        transferBuffer_.reset();
        pending_.reset();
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
    ReaderStatus CheckValueBlock(int32_t block);
    CardReply SecondFrame(std::span<const uint8_t> frame);

    // A WRITE or value command whose second frame is awaited.
    struct Pending {
        uint8_t command;
        int32_t block;
    };

    card::ClassicLayout layout_;
    std::vector<Block> blocks_;
    std::optional<Authentication> auth_;
    std::optional<card::ValueBlock> transferBuffer_;
    std::optional<Pending> pending_;
};

}  // namespace sim
