// SPDX-License-Identifier: Apache-2.0
#include "sim/model/classic_card.h"

#include <algorithm>
#include <cstdint>

#include "card/classic_layout.h"
#include "card/commands.h"
#include "card/uid.h"
#include "card/value_block.h"
#include "reader/reader_status.h"

namespace sim {

namespace {

constexpr size_t kKeyA = card::kTrailerKeyA;
constexpr size_t kAccessBits = card::kTrailerAccessBits;
constexpr size_t kKeyB = card::kTrailerKeyB;

bool PartDiffers(const Block& stored, std::span<const uint8_t, 16> data, size_t from, size_t to) {
    return !std::equal(stored.begin() + from, stored.begin() + to, data.begin() + from);
}

}  // namespace

ClassicCard::ClassicCard(CardIdentity identity, card::ClassicSize size,
                         const std::array<uint8_t, 8>& manufacturerData)
    : Card(std::move(identity)), layout_(size), blocks_(static_cast<size_t>(layout_.BlockCount())) {
    const auto& id = Identity();
    Block& block0 = At(0);
    size_t i = 0;
    for (uint8_t b : id.uid) {
        block0[i++] = b;
    }
    if (id.uid.size() == 4) {
        block0[i++] = card::Bcc(id.uid);
    }
    block0[i++] = id.sak;
    block0[i++] = static_cast<uint8_t>(id.atqa & 0xFF);
    block0[i++] = static_cast<uint8_t>(id.atqa >> 8);
    for (size_t m = 0; i < block0.size(); ++m) {
        block0[i++] = manufacturerData[m];
    }

    for (int sector = 0; sector < layout_.SectorCount(); ++sector) {
        Block& trailer = At(layout_.TrailerBlock(sector));
        trailer.fill(0xFF);  // key A and key B
        std::copy(card::kTransportAccessBits.begin(), card::kTransportAccessBits.end(), trailer.begin() + kAccessBits);
        trailer[9] = card::kTransportGeneralPurposeByte;
    }
}

std::optional<card::GroupConditions> ClassicCard::SectorConditions(int sector) const {
    const Block& trailer = RawBlock(layout_.TrailerBlock(sector));
    return card::DecodeAccessBits(std::span<const uint8_t, 3>(trailer.data() + kAccessBits, 3));
}

bool ClassicCard::KeyAllowed(card::Keys keys, int sector) const {
    if (!auth_ || auth_->sector != sector) {
        return false;
    }
    const auto conditions = SectorConditions(sector);
    if (!conditions || (auth_->key == card::KeyType::B && card::KeyBReadable((*conditions)[3]))) {
        return false;
    }
    return card::Accepts(keys, auth_->key);
}

card::DataBlockRights ClassicCard::DataRights(int block) const {
    const auto conditions = SectorConditions(layout_.SectorOf(block));
    if (!conditions) {
        return card::DataBlockRightsFor(0b111);
    }
    return card::DataBlockRightsFor((*conditions)[static_cast<size_t>(layout_.GroupOf(block))]);
}

ReaderStatus ClassicCard::CheckAccess(int32_t block) {
    if (!layout_.ValidBlock(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    if (!auth_ || auth_->sector != layout_.SectorOf(block)) {
        return BRISKOLT_NOT_AUTHENTICATED;
    }
    return RefuseAfterReadableKeyB();
}

ReaderStatus ClassicCard::RefuseAfterReadableKeyB() {
    if (auth_ && auth_->refusesAccess) {
        FallSilent();  // the card answers NAK and leaves the active state
        return BRISKOLT_ACCESS_DENIED;
    }
    return BRISKOLT_OK;
}

ReaderStatus ClassicCard::Login(int32_t sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) {
    if (!layout_.ValidSector(sector)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    const Block& trailer = RawBlock(layout_.TrailerBlock(sector));
    const auto conditions = SectorConditions(sector);
    const size_t offset = key == card::KeyType::A ? kKeyA : kKeyB;
    if (!conditions || !std::equal(keyBytes.begin(), keyBytes.end(), trailer.begin() + offset)) {
        FallSilent();  // the card stops answering until it is selected again
        return BRISKOLT_AUTH_FAILED;
    }
    // A readable key B is data, not a key: the authentication itself
    // succeeds, and every later access of the session is refused.
    auth_ = Authentication{sector, key, key == card::KeyType::B && card::KeyBReadable((*conditions)[3])};
    return BRISKOLT_OK;
}

ReaderStatus ClassicCard::ReadBlock(int32_t block, Block& out) {
    if (const ReaderStatus s = CheckAccess(block); s != BRISKOLT_OK) {
        return s;
    }
    if (layout_.IsTrailer(block)) {
        return ReadTrailer(block, out);
    }
    if (!KeyAllowed(DataRights(block).read, layout_.SectorOf(block))) {
        return BRISKOLT_ACCESS_DENIED;
    }
    out = RawBlock(block);
    return BRISKOLT_OK;
}

ReaderStatus ClassicCard::ReadTrailer(int block, Block& out) const {
    const int sector = layout_.SectorOf(block);
    const auto conditions = SectorConditions(sector);
    if (!conditions) {
        return BRISKOLT_ACCESS_DENIED;
    }
    const card::TrailerRights& rights = card::TrailerRightsFor((*conditions)[3]);
    out = RawBlock(block);
    std::fill(out.begin() + kKeyA, out.begin() + kAccessBits, uint8_t{0});  // key A never reads back
    if (!KeyAllowed(rights.readAccessBits, sector)) {
        std::fill(out.begin() + kAccessBits, out.begin() + kKeyB, uint8_t{0});
    }
    if (!KeyAllowed(rights.readKeyB, sector)) {
        std::fill(out.begin() + kKeyB, out.end(), uint8_t{0});
    }
    return BRISKOLT_OK;
}

ReaderStatus ClassicCard::WriteBlock(int32_t block, std::span<const uint8_t, 16> data) {
    if (const ReaderStatus s = CheckAccess(block); s != BRISKOLT_OK) {
        return s;
    }
    if (block == 0) {
        return BRISKOLT_READ_ONLY;  // the manufacturer block
    }
    if (layout_.IsTrailer(block)) {
        return WriteTrailer(block, data);
    }
    if (!KeyAllowed(DataRights(block).write, layout_.SectorOf(block))) {
        return BRISKOLT_ACCESS_DENIED;
    }
    std::copy(data.begin(), data.end(), At(block).begin());
    return BRISKOLT_OK;
}

// The new access bits must be consistent (a card would block the sector for
// good otherwise). Then every part that would change (key A; access bits
// with the general purpose byte; key B) must be writable with the
// authenticated key, or nothing at all is written.
ReaderStatus ClassicCard::WriteTrailer(int block, std::span<const uint8_t, 16> data) {
    if (!card::DecodeAccessBits(std::span<const uint8_t, 3>(data.data() + kAccessBits, 3))) {
        return BRISKOLT_INVALID_ACCESS_BITS;
    }
    const int sector = layout_.SectorOf(block);
    const auto conditions = SectorConditions(sector);
    if (!conditions) {
        return BRISKOLT_ACCESS_DENIED;
    }
    const card::TrailerRights& rights = card::TrailerRightsFor((*conditions)[3]);
    const Block& stored = RawBlock(block);
    const bool allowed =
        (!PartDiffers(stored, data, kKeyA, kAccessBits) || KeyAllowed(rights.writeKeyA, sector)) &&
        (!PartDiffers(stored, data, kAccessBits, kKeyB) || KeyAllowed(rights.writeAccessBits, sector)) &&
        (!PartDiffers(stored, data, kKeyB, 16) || KeyAllowed(rights.writeKeyB, sector));
    if (!allowed) {
        return BRISKOLT_ACCESS_DENIED;
    }
    std::copy(data.begin(), data.end(), At(block).begin());
    return BRISKOLT_OK;
}

ReaderStatus ClassicCard::CheckValueBlock(int32_t block) {
    if (!layout_.ValidBlock(block) || layout_.IsTrailer(block)) {
        return BRISKOLT_BAD_ARGUMENT;  // a trailer is never a value block
    }
    return CheckAccess(block);
}

ReaderStatus ClassicCard::LoadValue(int32_t block, ValueLoad op, int32_t amount) {
    if (const ReaderStatus s = CheckValueBlock(block); s != BRISKOLT_OK) {
        return s;
    }
    const card::DataBlockRights rights = DataRights(block);
    if (!KeyAllowed(op == ValueLoad::Increment ? rights.increment : rights.decrementTransferRestore,
                    layout_.SectorOf(block))) {
        return BRISKOLT_ACCESS_DENIED;
    }
    const auto decoded = card::DecodeValueBlock(RawBlock(block));
    if (!decoded) {
        return BRISKOLT_NOT_VALUE_BLOCK;
    }
    int64_t result = decoded->value;
    if (op == ValueLoad::Increment) {
        result += amount;
    } else if (op == ValueLoad::Decrement) {
        result -= amount;
    }
    if (result < INT32_MIN || result > INT32_MAX) {
        return BRISKOLT_VALUE_OVERFLOW;
    }
    transferBuffer_ = card::ValueBlock{static_cast<int32_t>(result), decoded->address};
    return BRISKOLT_OK;
}

ReaderStatus ClassicCard::Transfer(int32_t block) {
    if (const ReaderStatus s = CheckValueBlock(block); s != BRISKOLT_OK) {
        return s;
    }
    if (block == 0) {
        return BRISKOLT_READ_ONLY;
    }
    if (!KeyAllowed(DataRights(block).decrementTransferRestore, layout_.SectorOf(block))) {
        return BRISKOLT_ACCESS_DENIED;
    }
    if (!transferBuffer_) {
        return BRISKOLT_WRONG_STATE;
    }
    At(block) = card::EncodeValueBlock(transferBuffer_->value, transferBuffer_->address);
    return BRISKOLT_OK;
}

namespace {

int32_t BlockOf(std::span<const uint8_t> frame) { return frame[1]; }

uint8_t NakFor(ReaderStatus status) {
    return status == BRISKOLT_BAD_ARGUMENT ? kNakInvalidArgument : kNakNotAllowed;
}

CardReply Outcome(ReaderStatus status) {
    return status == BRISKOLT_OK ? CardReply::Acknowledge() : CardReply::Refuse(NakFor(status));
}

}  // namespace

CardReply ClassicCard::Answer(std::span<const uint8_t> frame) {
    if (pending_) {
        return SecondFrame(frame);
    }
    if (frame.size() < 2) {
        return CardReply::Quiet();
    }
    const uint8_t command = frame[0];
    const int32_t block = BlockOf(frame);
    switch (command) {
    case card::kAuthKeyA:
    case card::kAuthKeyB: {
        constexpr size_t kKeyEnd = 2 + 6;
        if (frame.size() != kKeyEnd + 4 || !layout_.ValidBlock(block)) {
            return CardReply::Quiet();
        }
        // Crypto1 seeded with another card's UID: the card's answers make no
        // sense to the reader, as with a wrong key.
        const auto& uid = Identity().uid;
        if (!std::equal(uid.end() - 4, uid.end(), frame.begin() + kKeyEnd)) {
            return CardReply::Quiet();
        }
        const auto key = command == card::kAuthKeyA ? card::KeyType::A : card::KeyType::B;
        const ReaderStatus s = Login(layout_.SectorOf(block), key, frame.subspan<2, 6>());
        return s == BRISKOLT_OK ? CardReply::Acknowledge() : CardReply::Quiet();
    }
    case card::kRead: {
        if (frame.size() != 2) {
            return CardReply::Quiet();
        }
        Block out{};
        const ReaderStatus s = ReadBlock(block, out);
        return s == BRISKOLT_OK ? CardReply::Bytes({out.begin(), out.end()}) : CardReply::Refuse(NakFor(s));
    }
    case card::kWrite:
    case card::kIncrement:
    case card::kDecrement:
    case card::kRestore: {
        if (frame.size() != 2) {
            return CardReply::Quiet();
        }
        const bool write = command == card::kWrite;
        if (const ReaderStatus s = write ? CheckAccess(block) : CheckValueBlock(block); s != BRISKOLT_OK) {
            return CardReply::Refuse(NakFor(s));
        }
        pending_ = Pending{command, block};
        return CardReply::Acknowledge();
    }
    case card::kTransfer: {
        if (frame.size() != 2) {
            return CardReply::Quiet();
        }
        return Outcome(Transfer(block));
    }
    case card::kUltralightWrite:
        return CardReply::Refuse(kNakNotAllowed);  // the Ultralight's WRITE: not a Classic command
    default:
        return CardReply::Quiet();
    }
}

// The data of a WRITE (16 bytes, answered ACK or NAK) or the operand of a
// value command (4 bytes, least significant first; not answered when taken).
CardReply ClassicCard::SecondFrame(std::span<const uint8_t> frame) {
    const Pending pending = *pending_;
    pending_.reset();
    if (pending.command == card::kWrite) {
        if (frame.size() != 16) {
            return CardReply::Quiet();
        }
        return Outcome(WriteBlock(pending.block, frame.first<16>()));
    }
    if (frame.size() != 4) {
        return CardReply::Quiet();
    }
    const ValueLoad op = pending.command == card::kIncrement   ? ValueLoad::Increment
                         : pending.command == card::kDecrement ? ValueLoad::Decrement
                                                               : ValueLoad::Restore;
    const ReaderStatus s = LoadValue(pending.block, op, card::ReadInt32Le(frame.data()));
    return s == BRISKOLT_OK ? CardReply::Taken() : CardReply::Refuse(NakFor(s));
}

}  // namespace sim
