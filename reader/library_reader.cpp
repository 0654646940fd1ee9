#include "library_reader.h"

namespace reader {

ReaderStatus LibraryReader::GetFirmwareVersion(char version[25]) { return ::GetFirmwareVersion(version); }
ReaderStatus LibraryReader::MifareSelect(uint8_t uid[32], uint8_t* uidLength) { return ::MifareSelect(uid, uidLength); }
ReaderStatus LibraryReader::MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[6]) {
    return ::MifareLogin(sector, keyType, key);
}
ReaderStatus LibraryReader::MifareReadBlock(uint8_t block, uint8_t data[20]) { return ::MifareReadBlock(block, data); }
ReaderStatus LibraryReader::MifareReadValue(int32_t block, uint8_t value[25]) { return ::MifareReadValue(block, value); }
ReaderStatus LibraryReader::MifareWriteValue(int32_t block, const uint8_t data[16]) {
    return ::MifareWriteValue(block, data);
}
ReaderStatus LibraryReader::MifareIncrement(int32_t block, const uint8_t data[16]) {
    return ::MifareIncrement(block, data);
}
ReaderStatus LibraryReader::MifareDecrement(int32_t block, const uint8_t data[16]) {
    return ::MifareDecrement(block, data);
}
ReaderStatus LibraryReader::MifareChangeKey(int32_t sector, const uint8_t key[6]) {
    return ::MifareChangeKey(sector, key);
}
ReaderStatus LibraryReader::MifareHalt() { return ::MifareHalt(); }
ReaderStatus LibraryReader::MifareRequest(uint8_t atq[2]) { return ::MifareRequest(atq); }
ReaderStatus LibraryReader::ReaderBeep(int32_t durationMs) { return ::ReaderBeep(durationMs); }
ReaderStatus LibraryReader::ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    return ::ReaderBeepRepeat(count, onMs, offMs);
}
ReaderStatus LibraryReader::ProGetAts(uint8_t ats[256], uint8_t* atsLength) { return ::ProGetAts(ats, atsLength); }
ReaderStatus LibraryReader::ProDeselect() { return ::ProDeselect(); }
ReaderStatus LibraryReader::ProExchange(const uint8_t command[253], int32_t commandLength, uint8_t response[256],
                                        uint8_t* responseLength) {
    return ::ProExchange(command, commandLength, response, responseLength);
}
ReaderStatus LibraryReader::ProExchangeHex(const char* command, char response[508]) {
    return ::ProExchangeHex(command, response);
}
ReaderStatus LibraryReader::EepromWrite(uint16_t address, int32_t length, const uint8_t* data) {
    return ::EepromWrite(address, length, data);
}
ReaderStatus LibraryReader::EepromRead(uint16_t address, uint8_t length, uint8_t data[20]) {
    return ::EepromRead(address, length, data);
}
ReaderStatus LibraryReader::ReaderPowerUp() { return ::ReaderPowerUp(); }
ReaderStatus LibraryReader::ReaderPowerDown() { return ::ReaderPowerDown(); }
ReaderStatus LibraryReader::ReaderSetLed(uint8_t on, int32_t value) { return ::ReaderSetLed(on, value); }
ReaderStatus LibraryReader::CardSelect(uint8_t uid[25], uint8_t* sak, uint8_t* uidLength) {
    return ::CardSelect(uid, sak, uidLength);
}
ReaderStatus LibraryReader::CardRead(int32_t block, uint8_t data[25], uint8_t* length) {
    return ::CardRead(block, data, length);
}
ReaderStatus LibraryReader::CardWrite(int32_t block, const uint8_t data[16], int32_t count) {
    return ::CardWrite(block, data, count);
}

}  // namespace reader
