// SPDX-License-Identifier: Apache-2.0
#include "fuzz/console/lying_reader.h"

#include <cstring>

#include "fuzz/support/fuzz_check.h"

namespace fuzz {

ReaderStatus LyingReader::Status() {
    const uint8_t tag = input_.Byte();
    if (tag < 0xC0) return 0;
    return tag < 0xE0 ? static_cast<ReaderStatus>(input_.Byte()) : input_.Int32();
}

void LyingReader::Lie(void* out, size_t size) {
    switch (input_.Byte() & 3) {
    case 0: input_.Fill(out, size); break;
    case 1: std::memset(out, 0xFF, size); break;
    case 2: break;
    default: std::memset(out, 'A', size); break;  // a text with no terminator
    }
}

void LyingReader::Take(const void* in, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(in);
    for (size_t i = 0; i < size; ++i) sink_ += bytes[i];
}

ReaderStatus LyingReader::GetFirmwareVersion(char version[BRISKOLT_VERSION_SIZE]) {
    Lie(version, BRISKOLT_VERSION_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) {
    Lie(uid, BRISKOLT_MIFARE_UID_SIZE);
    *uidLength = Length();
    return Status();
}

ReaderStatus LyingReader::MifareLogin(uint8_t, uint8_t, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    Take(key, BRISKOLT_KEY_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareReadBlock(uint8_t, uint8_t data[BRISKOLT_READ_BLOCK_SIZE]) {
    Lie(data, BRISKOLT_READ_BLOCK_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareReadValue(int32_t, uint8_t value[BRISKOLT_VALUE_SIZE]) {
    Lie(value, BRISKOLT_VALUE_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareWriteValue(int32_t, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    Take(data, BRISKOLT_BLOCK_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareIncrement(int32_t, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    Take(data, BRISKOLT_BLOCK_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareDecrement(int32_t, const uint8_t data[BRISKOLT_BLOCK_SIZE]) {
    Take(data, BRISKOLT_BLOCK_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareChangeKey(int32_t, const uint8_t key[BRISKOLT_KEY_SIZE]) {
    Take(key, BRISKOLT_KEY_SIZE);
    return Status();
}

ReaderStatus LyingReader::MifareHalt() { return Status(); }

ReaderStatus LyingReader::MifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) {
    Lie(atq, BRISKOLT_ATQ_SIZE);
    return Status();
}

ReaderStatus LyingReader::ReaderBeep(int32_t) { return Status(); }
ReaderStatus LyingReader::ReaderBeepRepeat(uint8_t, int32_t, int32_t) { return Status(); }

ReaderStatus LyingReader::ProGetAts(uint8_t ats[BRISKOLT_ATS_SIZE], uint8_t* atsLength) {
    Lie(ats, BRISKOLT_ATS_SIZE);
    *atsLength = Length();
    return Status();
}

ReaderStatus LyingReader::ProDeselect() { return Status(); }

ReaderStatus LyingReader::ProExchange(const uint8_t command[BRISKOLT_COMMAND_SIZE], int32_t commandLength,
                                      uint8_t response[BRISKOLT_RESPONSE_SIZE], uint8_t* responseLength) {
    FUZZ_CHECK(commandLength >= 0 && commandLength <= BRISKOLT_COMMAND_SIZE, "the console sends whole commands");
    Take(command, static_cast<size_t>(commandLength));
    Lie(response, BRISKOLT_RESPONSE_SIZE);
    *responseLength = Length();
    const ReaderStatus status = Status();
    ++exchanges;
    lastExchangeFailed = status != 0;
    return status;
}

ReaderStatus LyingReader::ProExchangeHex(const char* command, char response[BRISKOLT_HEX_RESPONSE_SIZE]) {
    Take(command, std::strlen(command) + 1);
    Lie(response, BRISKOLT_HEX_RESPONSE_SIZE);
    return Status();
}

ReaderStatus LyingReader::EepromWrite(uint16_t, int32_t length, const uint8_t* data) {
    if (length > 0) Take(data, static_cast<size_t>(length));
    return Status();
}

ReaderStatus LyingReader::EepromRead(uint16_t, uint8_t, uint8_t data[BRISKOLT_EEPROM_READ_SIZE]) {
    Lie(data, BRISKOLT_EEPROM_READ_SIZE);
    return Status();
}

ReaderStatus LyingReader::ReaderPowerUp() { return Status(); }
ReaderStatus LyingReader::ReaderPowerDown() { return Status(); }
ReaderStatus LyingReader::ReaderSetLed(uint8_t, int32_t) { return Status(); }

ReaderStatus LyingReader::CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) {
    Lie(uid, BRISKOLT_CARD_UID_SIZE);
    *sak = input_.Byte();
    *uidLength = Length();
    return Status();
}

ReaderStatus LyingReader::CardRead(int32_t, uint8_t data[BRISKOLT_CARD_READ_SIZE], uint8_t* length) {
    Lie(data, BRISKOLT_CARD_READ_SIZE);
    *length = Length();
    return Status();
}

ReaderStatus LyingReader::CardWrite(int32_t, const uint8_t data[BRISKOLT_BLOCK_SIZE], int32_t) {
    Take(data, BRISKOLT_BLOCK_SIZE);
    return Status();
}

}  // namespace fuzz
