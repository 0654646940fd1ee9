// Memory: MIFARE Classic login, blocks and keys; Ultralight pages.
#include <algorithm>
#include <array>

#include "card/commands.h"
#include "card/ultralight.h"
#include "pcsc/pcsc_reader.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

bool IsKeyType(uint8_t keyType) { return keyType == BRISKOLT_KEY_TYPE_A || keyType == BRISKOLT_KEY_TYPE_B; }

}  // namespace

// READ BINARY of 16 bytes: a Classic block, or four Ultralight pages.
ReaderStatus PcscReader::ReadBinary(int32_t block, std::array<uint8_t, 16>& out) {
    const std::array<uint8_t, 5> command{0xFF, 0xB0, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block),
                                         0x10};
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(command, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    // 62 82: fewer bytes than asked, which is no block either.
    if (a.sw != kSwOk && a.sw != kSwShortData) {
        return DecodeStatusWord(a.sw, CommandKind::Read);
    }
    if (a.data.size() != out.size()) {
        return BRISKOLT_PCSC_TRANSPORT;  // 16 bytes asked: 16 bytes or nothing
    }
    std::copy(a.data.begin(), a.data.end(), out.begin());
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::UpdateBinary(int32_t block, std::span<const uint8_t> data) {
    std::vector<uint8_t> command{0xFF, 0xD6, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block),
                                 static_cast<uint8_t>(data.size())};
    command.insert(command.end(), data.begin(), data.end());
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(command, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    return DecodeStatusWord(a.sw, CommandKind::Write);
}

ReaderStatus PcscReader::MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr || !IsKeyType(keyType)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = ReachMemory(Memory::Classic); s != BRISKOLT_OK) {
        return s;
    }
    if (!card_.layout.ValidSector(sector)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    login_.reset();
    const Connection::Atomic atomic(conn_);  // LOAD KEYS and AUTHENTICATE, with no other program's key between
    const PcscConfig& config = conn_.Config();
    std::vector<uint8_t> loadKeys{0xFF, 0x82, config.keyStructure, config.keySlot, 0x06};
    loadKeys.insert(loadKeys.end(), key, key + BRISKOLT_KEY_SIZE);
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(loadKeys, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    if (a.sw != kSwOk) {
        return DecodeStatusWord(a.sw, CommandKind::LoadKeys);
    }
    const auto block = static_cast<uint8_t>(card_.layout.FirstBlock(sector));  // a 4K's sectors 32-39 included
    // GENERAL AUTHENTICATE names the key type with the card's own AUTH codes.
    const uint8_t keyCode = keyType == BRISKOLT_KEY_TYPE_A ? card::kAuthKeyA : card::kAuthKeyB;
    const std::array<uint8_t, 10> authenticate{0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, block, keyCode, config.keySlot};
    if (const ReaderStatus s = conn_.Exchange(authenticate, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    const ReaderStatus s = DecodeStatusWord(a.sw, CommandKind::Authenticate);
    if (s == BRISKOLT_AUTH_FAILED) {
        state_ = CardState::Unselected;  // the card stops answering until it is selected again
    }
    if (s == BRISKOLT_OK) {
        card::ClassicLogin login{sector, keyType == BRISKOLT_KEY_TYPE_A ? card::KeyType::A : card::KeyType::B, {}};
        std::copy(key, key + BRISKOLT_KEY_SIZE, login.keyBytes.begin());
        login_ = login;
    }
    return s;
}

// The checks of a Classic block or Ultralight page read, then the read.
ReaderStatus PcscReader::ReadMemory(int32_t block, std::array<uint8_t, 16>& out) {
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
    if (!known_) {
        return BRISKOLT_WRONG_STATE;
    }
    if (card_.memory == Memory::Classic) {
        if (!card_.layout.ValidBlock(block)) {
            return BRISKOLT_BAD_ARGUMENT;
        }
        if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireLogin(block); s != BRISKOLT_OK) {
            return s;
        }
    } else if (card_.memory == Memory::Ultralight) {
        if (const ReaderStatus s = card::CheckUltralightPage(block, card_.ultralightPages); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
            return s;
        }
    } else {
        return BRISKOLT_NOT_SUPPORTED;
    }
    return ReadBinary(block, out);
}

ReaderStatus PcscReader::CardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) {
    if (data == nullptr || length == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::array<uint8_t, 16> out{};
    if (const ReaderStatus s = ReadMemory(block, out); s != BRISKOLT_OK) {
        return s;
    }
    std::copy(out.begin(), out.end(), data);
    *length = static_cast<uint8_t>(out.size());
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::MifareReadBlock(uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::array<uint8_t, 16> out{};
    if (const ReaderStatus s = ReadMemory(block, out); s != BRISKOLT_OK) {
        return s;
    }
    std::copy(out.begin(), out.end(), data);
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::CardWrite(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
    if (!known_) {
        return BRISKOLT_WRONG_STATE;
    }
    if (card_.memory == Memory::Ultralight) {
        if (const ReaderStatus s = card::CheckUltralightPage(block, card_.ultralightPages); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = card::CheckUltralightWriteCount(count); s != BRISKOLT_OK) {
            return s;
        }
        if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
            return s;
        }
        if (card::IsUltralightUidPage(block)) {
            return BRISKOLT_READ_ONLY;
        }
        return UpdateBinary(block, std::span<const uint8_t>(data, 4));  // one page, from the first 4 bytes
    }
    if (card_.memory != Memory::Classic) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    if (!card_.layout.ValidBlock(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (count != BRISKOLT_BLOCK_SIZE) {
        return BRISKOLT_BAD_COUNT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = RequireLogin(block); s != BRISKOLT_OK) {
        return s;
    }
    if (block == 0) {
        return BRISKOLT_READ_ONLY;  // the manufacturer block: never sent (some cards would take it)
    }
    const std::span<const uint8_t, 16> bytes(data, 16);
    const bool trailer = card_.layout.IsTrailer(block);
    if (trailer) {
        // A trailer with inconsistent access bits blocks the sector for good.
        if (const ReaderStatus s = card::CheckTrailerWrite(bytes); s != BRISKOLT_OK) {
            return s;
        }
    }
    const ReaderStatus s = UpdateBinary(block, bytes);
    if (s == BRISKOLT_OK && trailer) {
        // The login's key may just have changed: remember the key now on the
        // card, so that a later key change keeps key B as it is.
        const size_t offset = login_->key == card::KeyType::A ? card::kTrailerKeyA : card::kTrailerKeyB;
        std::copy(data + offset, data + offset + 6, login_->keyBytes.begin());
    }
    return s;
}

// Key A only, keeping the access bits, the general purpose byte and key B:
// the trailer is read first, and written only when the read shows both the
// access bits and key B (or key B is the login's own key). A trailer written
// blind would lose key B or the access bits and could lock the sector.
ReaderStatus PcscReader::MifareChangeKey(int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = ReachMemory(Memory::Classic); s != BRISKOLT_OK) {
        return s;
    }
    if (!card_.layout.ValidSector(sector)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    const int trailerBlock = card_.layout.TrailerBlock(sector);
    if (const ReaderStatus s = RequireLogin(trailerBlock); s != BRISKOLT_OK) {
        return s;
    }
    const Connection::Atomic atomic(conn_);  // the trailer written is the one read
    std::array<uint8_t, 16> current{};
    if (const ReaderStatus s = ReadBinary(trailerBlock, current); s != BRISKOLT_OK) {
        return s;
    }
    card::TrailerBytes next{};
    const std::span<const uint8_t, 6> newKey(key, 6);
    if (const ReaderStatus s = card::ComposeKeyAChange(current, *login_, newKey, next); s != BRISKOLT_OK) {
        return s;
    }
    const ReaderStatus s = UpdateBinary(trailerBlock, next);
    if (s == BRISKOLT_OK && login_->key == card::KeyType::A) {
        std::copy(key, key + 6, login_->keyBytes.begin());
    }
    return s;
}

}  // namespace pcsc
