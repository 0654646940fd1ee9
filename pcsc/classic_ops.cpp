// Memory: MIFARE Classic login, blocks and value steps; Ultralight pages.
// READ BINARY and UPDATE BINARY work on any reader; a value step needs the
// vendor's FF D7, else INCREMENT/DECREMENT and TRANSFER sent to the card
// through the PN53x.
#include <algorithm>
#include <array>

#include "card/commands.h"
#include "pcsc/pcsc_reader.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {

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

// LOAD KEYS into the configured slot, then GENERAL AUTHENTICATE on the
// sector's first block (a 4K's sectors 32-39 included).
reader::WireStatus PcscReader::WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) {
    const Connection::Atomic atomic(conn_);  // LOAD KEYS and AUTHENTICATE, with no other program's key between
    const PcscConfig& config = conn_.Config();
    std::vector<uint8_t> loadKeys{0xFF, 0x82, config.keyStructure, config.keySlot, 0x06};
    loadKeys.insert(loadKeys.end(), keyBytes.begin(), keyBytes.end());
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(loadKeys, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    if (a.sw != kSwOk) {
        return DecodeStatusWord(a.sw, CommandKind::LoadKeys);
    }
    const auto block = static_cast<uint8_t>(card_.layout.FirstBlock(sector));
    // GENERAL AUTHENTICATE names the key type with the card's own AUTH codes.
    const uint8_t keyCode = key == card::KeyType::A ? card::kAuthKeyA : card::kAuthKeyB;
    const std::array<uint8_t, 10> authenticate{0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, block, keyCode, config.keySlot};
    if (const ReaderStatus s = conn_.Exchange(authenticate, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    return DecodeStatusWord(a.sw, CommandKind::Authenticate);
}

// The range is checked on the value read: no other program may change it
// before the card computes.
reader::WireStatus PcscReader::WireValueChange(int block, card::ValueChange change, int32_t amount) {
    const Connection::Atomic atomic(conn_);
    return ReaderCore::WireValueChange(block, change, amount);
}

// The trailer written is the one read.
reader::WireStatus PcscReader::WireChangeKeyA(int sector, std::span<const uint8_t, 6> key) {
    const Connection::Atomic atomic(conn_);
    return ReaderCore::WireChangeKeyA(sector, key);
}

reader::WireStatus PcscReader::WireValueStep(int block, card::ValueChange change, int32_t amount) {
    const auto b = static_cast<uint8_t>(block);
    const auto u = static_cast<uint32_t>(amount);
    if (conn_.Caps().vendor) {
        const uint8_t op = change == card::ValueChange::Increment ? 0x01 : 0x02;
        const std::array<uint8_t, 10> command{0xFF, 0xD7, 0x00, b, 0x05, op, static_cast<uint8_t>(u >> 24),
                                              static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                                              static_cast<uint8_t>(u)};  // most significant byte first
        Answer a;
        if (const ReaderStatus s = conn_.Exchange(command, a); s != BRISKOLT_OK) {
            return Track(s);
        }
        return DecodeStatusWord(a.sw, CommandKind::VendorValue);
    }
    // INCREMENT (C1) / DECREMENT (C0) with the amount least significant
    // first, then TRANSFER (B0) to the same block.
    const uint8_t op = change == card::ValueChange::Increment ? card::kIncrement : card::kDecrement;
    const std::array<uint8_t, 9> compute{pn53x::kHostFrame, pn53x::kInDataExchange, 0x01, op, b, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                         static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    const std::array<uint8_t, 5> transfer{pn53x::kHostFrame, pn53x::kInDataExchange, 0x01, card::kTransfer, b};
    for (const std::span<const uint8_t> frame : {std::span<const uint8_t>(compute), std::span<const uint8_t>(transfer)}) {
        std::vector<uint8_t> answer;
        if (const ReaderStatus s = conn_.Pn53x(frame, answer); s != BRISKOLT_OK) {
            return Track(s);
        }
        if (answer.size() < 3) {
            return BRISKOLT_PCSC_TRANSPORT;
        }
        // PN53x status: 00 done, 14 authentication lost, else the card refused.
        if (pn53x::ErrorCode(answer[2]) == pn53x::kMifareAuthenticationError) {
            return BRISKOLT_NOT_AUTHENTICATED;
        }
        if (pn53x::ErrorCode(answer[2]) != pn53x::kOk) {
            return reader::kRefused;
        }
    }
    return BRISKOLT_OK;
}

}  // namespace pcsc
