// The 25 operations of the reader library, each handed to the process-wide
// simulated reader under its lock.
#include "process_simulator.h"
#include "reader_library.h"
#include "reader_status.h"

using sim::Simulator;
using sim::WithProcessSimulator;

extern "C" {
ReaderStatus GetFirmwareVersion(char version[25]) {
    return WithProcessSimulator([&](Simulator& s) { return s.GetFirmwareVersion(version); });
}
ReaderStatus MifareSelect(uint8_t uid[32], uint8_t *uidLength) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareSelect(uid, uidLength); });
}
ReaderStatus MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[6]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareLogin(sector, keyType, key); });
}
ReaderStatus MifareReadBlock(uint8_t block, uint8_t data[20]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareReadBlock(block, data); });
}
ReaderStatus MifareReadValue(int32_t block, uint8_t value[25]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareReadValue(block, value); });
}
ReaderStatus MifareWriteValue(int32_t block, const uint8_t data[16]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareWriteValue(block, data); });
}
ReaderStatus MifareIncrement(int32_t block, const uint8_t data[16]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareIncrement(block, data); });
}
ReaderStatus MifareDecrement(int32_t block, const uint8_t data[16]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareDecrement(block, data); });
}
ReaderStatus MifareChangeKey(int32_t sector, const uint8_t key[6]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareChangeKey(sector, key); });
}
ReaderStatus MifareHalt() {
    return WithProcessSimulator([](Simulator& s) { return s.MifareHalt(); });
}
ReaderStatus MifareRequest(uint8_t atq[2]) {
    return WithProcessSimulator([&](Simulator& s) { return s.MifareRequest(atq); });
}
ReaderStatus ReaderBeep(int32_t durationMs) {
    return WithProcessSimulator([&](Simulator& s) { return s.ReaderBeep(durationMs); });
}
ReaderStatus ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    return WithProcessSimulator([&](Simulator& s) { return s.ReaderBeepRepeat(count, onMs, offMs); });
}
ReaderStatus ProGetAts(uint8_t ats[256], uint8_t *atsLength) {
    return WithProcessSimulator([&](Simulator& s) { return s.ProGetAts(ats, atsLength); });
}
ReaderStatus ProDeselect() {
    return WithProcessSimulator([](Simulator& s) { return s.ProDeselect(); });
}
ReaderStatus ProExchange(const uint8_t command[253], int32_t commandLength, uint8_t response[256], uint8_t *responseLength) {
    return WithProcessSimulator(
        [&](Simulator& s) { return s.ProExchange(command, commandLength, response, responseLength); });
}
ReaderStatus ProExchangeHex(const char *command, char response[508]) {
    return WithProcessSimulator([&](Simulator& s) { return s.ProExchangeHex(command, response); });
}
ReaderStatus EepromWrite(uint16_t address, int32_t length, const uint8_t *data) {
    return WithProcessSimulator([&](Simulator& s) { return s.EepromWrite(address, length, data); });
}
ReaderStatus EepromRead(uint16_t address, uint8_t length, uint8_t data[20]) {
    return WithProcessSimulator([&](Simulator& s) { return s.EepromRead(address, length, data); });
}
ReaderStatus ReaderPowerUp() {
    return WithProcessSimulator([](Simulator& s) { return s.ReaderPowerUp(); });
}
ReaderStatus ReaderPowerDown() {
    return WithProcessSimulator([](Simulator& s) { return s.ReaderPowerDown(); });
}
ReaderStatus ReaderSetLed(uint8_t on, int32_t value) {
    return WithProcessSimulator([&](Simulator& s) { return s.ReaderSetLed(on, value); });
}
ReaderStatus CardSelect(uint8_t uid[25], uint8_t *sak, uint8_t *uidLength) {
    return WithProcessSimulator([&](Simulator& s) { return s.CardSelect(uid, sak, uidLength); });
}
ReaderStatus CardRead(int32_t block, uint8_t data[25], uint8_t *length) {
    return WithProcessSimulator([&](Simulator& s) { return s.CardRead(block, data, length); });
}
ReaderStatus CardWrite(int32_t block, const uint8_t data[16], int32_t count) {
    return WithProcessSimulator([&](Simulator& s) { return s.CardWrite(block, data, count); });
}
}
