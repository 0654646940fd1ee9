#include "sim/model/simulator.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "sim/formats/classic_rules.h"
#include "sim/formats/exchange_buffers.h"
#include "sim/formats/hex_text.h"
#include "reader/reader_status.h"
#include "sim/formats/value_block.h"

namespace sim {

Simulator::Simulator(std::unique_ptr<Card> card, std::chrono::milliseconds latency)
    : card_(std::move(card)), latency_(latency) {}

Simulator::Simulator(const SimConfig& config) : Simulator(MakeCard(config.card), config.latency) {}

ReaderStatus Simulator::BeginCardExchange() {
    if (!fieldOn_) {
        return BRISKOLT_POWERED_DOWN;
    }
    if (latency_.count() > 0) {
        std::this_thread::sleep_for(latency_);
    }
    return card_ ? BRISKOLT_OK : BRISKOLT_NO_CARD;
}

ReaderStatus Simulator::GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) {
    if (version == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    static_assert(std::char_traits<char>::length(kFirmwareVersion) < BRISKOLT_VERSION_SIZE);
    std::memset(version, 0, BRISKOLT_VERSION_SIZE);
    std::memcpy(version, kFirmwareVersion, std::strlen(kFirmwareVersion));
    return BRISKOLT_OK;
}

ReaderStatus Simulator::MifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) {
    if (atq == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    const auto atqa = card_->Request();
    if (!atqa) {
        return BRISKOLT_NO_CARD;
    }
    atq[0] = static_cast<uint8_t>(*atqa & 0xFF);  // as on air: least significant byte first
    atq[1] = static_cast<uint8_t>(*atqa >> 8);
    return BRISKOLT_OK;
}

ReaderStatus Simulator::CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) {
    if (uid == nullptr || sak == nullptr || uidLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    card_->WakeUpAndSelect();
    const auto& id = card_->Identity();
    std::copy(id.uid.begin(), id.uid.end(), uid);  // 4 or 7 bytes
    *sak = id.sak;
    *uidLength = static_cast<uint8_t>(id.uid.size());
    return BRISKOLT_OK;
}

ReaderStatus Simulator::MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) {
    uint8_t sak = 0;
    return CardSelect(uid, &sak, uidLength);
}

ReaderStatus Simulator::MifareHalt() {
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    return card_->Halt();
}

ReaderStatus Simulator::MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr || (keyType != BRISKOLT_KEY_TYPE_A && keyType != BRISKOLT_KEY_TYPE_B)) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    return card_->Login(sector, keyType == BRISKOLT_KEY_TYPE_A ? KeyType::A : KeyType::B,
                        std::span<const uint8_t, 6>(key, 6));
}

ReaderStatus Simulator::CardRead(int32_t block, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) {
    if (data == nullptr || length == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    std::array<uint8_t, 16> out{};
    if (const ReaderStatus s = card_->ReadBlock(block, out); s != BRISKOLT_OK) {
        return s;
    }
    std::copy(out.begin(), out.end(), data);
    *length = static_cast<uint8_t>(out.size());
    return BRISKOLT_OK;
}

ReaderStatus Simulator::MifareReadBlock(uint8_t block, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) {
    uint8_t length = 0;
    return CardRead(block, data, &length);  // 16 bytes: fits the 20-byte buffer
}

ReaderStatus Simulator::CardWrite(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t count) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    // Only the bytes the card takes are read: an Ultralight page, the first 4.
    return card_->WriteBlock(block, std::span<const uint8_t, 16>(data, 16), count);
}

ReaderStatus Simulator::MifareReadValue(int32_t block, uint8_t value[BRISKOLT_VALUE_SIZE]) {
    if (value == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    int32_t v = 0;
    if (const ReaderStatus s = card_->ReadValue(block, v); s != BRISKOLT_OK) {
        return s;
    }
    WriteInt32Le(v, value);
    return BRISKOLT_OK;
}

ReaderStatus Simulator::ValueCommand(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE],
                                     ReaderStatus (Card::*command)(int32_t, int32_t)) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    return (card_.get()->*command)(block, ReadInt32Le(data));  // bytes 4-15 are not used
}

ReaderStatus Simulator::MifareWriteValue(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return ValueCommand(block, data, &Card::WriteValue);
}

ReaderStatus Simulator::AmountCommand(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE],
                                      ReaderStatus (Card::*command)(int32_t, int32_t)) {
    if (data == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    int32_t amount = 0;  // bytes 4-15 are not used
    if (const ReaderStatus s = CheckValueAmount(data, amount); s != BRISKOLT_OK) {
        return s;  // a negative amount would let a decrement recharge the block
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    return (card_.get()->*command)(block, amount);
}

ReaderStatus Simulator::MifareIncrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return AmountCommand(block, data, &Card::Increment);
}

ReaderStatus Simulator::MifareDecrement(int32_t block, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    return AmountCommand(block, data, &Card::Decrement);
}

ReaderStatus Simulator::MifareChangeKey(int32_t sector, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    if (key == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    return card_->ChangeKeyA(sector, std::span<const uint8_t, 6>(key, 6));
}

ReaderStatus Simulator::ProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) {
    if (ats == nullptr || atsLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    std::vector<uint8_t> answer;
    if (const ReaderStatus s = card_->Rats(answer); s != BRISKOLT_OK) {
        return s;
    }
    std::copy(answer.begin(), answer.end(), ats);  // an ATS is at most 254 bytes
    *atsLength = static_cast<uint8_t>(answer.size());
    return BRISKOLT_OK;
}

ReaderStatus Simulator::ProDeselect() {
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    return card_->Deselect();
}

ReaderStatus Simulator::Exchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) {
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    return card_->Exchange(apdu, response);
}

ReaderStatus Simulator::ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength, uint8_t response[BRISKOLT_RESPONSE_SIZE],
                                    uint8_t* responseLength) {
    if (const ReaderStatus s = CheckExchangeArguments(command, commandLength, response, responseLength);
        s != BRISKOLT_OK) {
        return s;
    }
    std::vector<uint8_t> answer;
    const auto apdu = std::span<const uint8_t>(command, static_cast<size_t>(commandLength));
    if (const ReaderStatus s = Exchange(apdu, answer); s != BRISKOLT_OK) {
        return s;
    }
    return CopyCountedBytes(answer, response, responseLength);
}

ReaderStatus Simulator::ProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) {
    if (response == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    response[0] = '\0';
    std::vector<uint8_t> apdu;
    if (const ReaderStatus s = ParseApduHex(command, apdu); s != BRISKOLT_OK) {
        return s;
    }
    std::vector<uint8_t> answer;
    if (const ReaderStatus s = Exchange(apdu, answer); s != BRISKOLT_OK) {
        return s;
    }
    return FormatResponseHex(answer, response, BRISKOLT_HEX_RESPONSE_SIZE);
}

ReaderStatus Simulator::EepromWrite(uint16_t address, int32_t length, const uint8_t* data) {
    return eeprom_.Write(address, length, data);
}

ReaderStatus Simulator::EepromRead(uint16_t address, uint8_t length, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]) {
    return eeprom_.Read(address, length, data);
}

ReaderStatus Simulator::ReaderPowerUp() {
    fieldOn_ = true;
    return BRISKOLT_OK;
}

ReaderStatus Simulator::ReaderPowerDown() {
    fieldOn_ = false;
    if (card_) {
        card_->FieldReset();
    }
    return BRISKOLT_OK;
}

ReaderStatus Simulator::ReaderBeep(int32_t durationMs) {
    if (durationMs < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    buzzer_.beepMs = durationMs;
    return BRISKOLT_OK;
}

ReaderStatus Simulator::ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    if (onMs < 0 || offMs < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    buzzer_.repeatCount = count;
    buzzer_.repeatOnMs = onMs;
    buzzer_.repeatOffMs = offMs;
    return BRISKOLT_OK;
}

ReaderStatus Simulator::ReaderSetLed(uint8_t on, int32_t value) {
    if (on > 1 || value < 0) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    led_ = LedState{on == 1, value};
    return BRISKOLT_OK;
}

}  // namespace sim
