// MIFARE Classic value blocks. Reading and writing a value use only READ
// BINARY and UPDATE BINARY (any reader); increment and decrement use the
// vendor's FF D7, else INCREMENT/DECREMENT and TRANSFER sent to the card
// through the PN53x. Before either, the block is read: the format and the
// range of the result are checked here, so no reader ever wraps a value or
// works on a block that is not one.
#include <array>

#include "card/value_block.h"
#include "pcsc/pcsc_reader.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {

// Card kind, range (a trailer is never a value block), state, login; block
// 0 is read-only for writes.
ReaderStatus PcscReader::CheckValueBlockAccess(int32_t block, bool writing) {
    if (const ReaderStatus s = ReachMemory(Memory::Classic); s != BRISKOLT_OK) {
        return s;
    }
    if (!card_.layout.ValidBlock(block) || card_.layout.IsTrailer(block)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = RequireLogin(block); s != BRISKOLT_OK) {
        return s;
    }
    return writing && block == 0 ? BRISKOLT_READ_ONLY : BRISKOLT_OK;
}

ReaderStatus PcscReader::MifareReadValue(int32_t block, uint8_t value[BRISKOLT_VALUE_SIZE]) {
    if (value == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = CheckValueBlockAccess(block, false); s != BRISKOLT_OK) {
        return s;
    }
    std::array<uint8_t, 16> bytes{};
    if (const ReaderStatus s = ReadBinary(block, bytes); s != BRISKOLT_OK) {
        return s;
    }
    const auto decoded = card::DecodeValueBlock(bytes);
    if (!decoded) {
        return BRISKOLT_NOT_VALUE_BLOCK;
    }
    card::WriteInt32Le(decoded->value, value);
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::MifareWriteValue(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = CheckValueBlockAccess(block, true); s != BRISKOLT_OK) {
        return s;
    }
    // The address byte is the block number, as in the simulated reader.
    const auto formatted = card::EncodeValueBlock(card::ReadInt32Le(data), static_cast<uint8_t>(block));
    return UpdateBinary(block, formatted);
}

ReaderStatus PcscReader::ValueChange(int32_t block, const uint8_t* data, card::ValueChange change) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    int32_t amount = 0;
    if (const ReaderStatus s = card::CheckValueAmount(data, amount); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = CheckValueBlockAccess(block, true); s != BRISKOLT_OK) {
        return s;
    }
    const Capabilities& caps = conn_.Caps();
    if (!caps.vendor && !caps.directTransmit) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    // The range is checked on the value read: no other program may change
    // it before the card computes.
    const Connection::Atomic atomic(conn_);
    std::array<uint8_t, 16> bytes{};
    if (const ReaderStatus s = ReadBinary(block, bytes); s != BRISKOLT_OK) {
        return s;
    }
    const auto decoded = card::DecodeValueBlock(bytes);
    if (!decoded) {
        return BRISKOLT_NOT_VALUE_BLOCK;
    }
    int32_t result = 0;
    if (const ReaderStatus s = card::ApplyValueChange(decoded->value, amount, change, result); s != BRISKOLT_OK) {
        return s;
    }
    const auto b = static_cast<uint8_t>(block);
    const auto u = static_cast<uint32_t>(amount);
    if (caps.vendor) {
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
    const uint8_t op = change == card::ValueChange::Increment ? 0xC1 : 0xC0;
    const std::array<uint8_t, 9> compute{pn53x::kHostFrame, pn53x::kInDataExchange, 0x01, op, b, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                         static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    const std::array<uint8_t, 5> transfer{pn53x::kHostFrame, pn53x::kInDataExchange, 0x01, 0xB0, b};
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
            return BRISKOLT_ACCESS_DENIED;
        }
    }
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::MifareIncrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return ValueChange(block, data, card::ValueChange::Increment);
}

ReaderStatus PcscReader::MifareDecrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return ValueChange(block, data, card::ValueChange::Decrement);
}

}  // namespace pcsc
