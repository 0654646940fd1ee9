// A reader library stand-in for tests: records every call with its arguments
// and answers with statuses and outputs the test chose.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader_api.h"

namespace testing_support {

struct ReaderCall {
    std::string op;
    std::vector<int64_t> args;   // the numeric arguments, in order
    std::vector<uint8_t> bytes;  // the input buffer (key, data, command), whole
    std::string text;            // the input text (ProExchangeHex)
};

class RecordingReader : public reader::ReaderApi {
public:
    // Every call, in order.
    std::vector<ReaderCall> calls;

    // Statuses to answer, per operation name, consumed in order; when an
    // operation's queue is empty it answers defaultStatus.
    std::map<std::string, std::deque<ReaderStatus>> statuses;
    ReaderStatus defaultStatus = 0;

    // Outputs written on success.
    uint8_t atq[2] = {0x04, 0x00};
    std::vector<uint8_t> uid = {0xDE, 0xAD, 0xBE, 0xEF};
    uint8_t sak = 0x08;
    std::vector<uint8_t> blockData = std::vector<uint8_t>(16, 0);  // CardRead, MifareReadBlock
    std::vector<uint8_t> value = {0x01, 0x00, 0x00, 0x00};         // MifareReadValue
    std::string firmware = "SIM 1.0";
    std::vector<uint8_t> ats = {0x05, 0x78, 0x80, 0x70, 0x02};
    std::vector<uint8_t> exchangeResponse = {0x90, 0x00};
    std::string hexResponse = "0102030490 00";
    std::vector<uint8_t> eepromData;  // written from the start of the buffer
    // When set, the length the library reports instead of the true one.
    std::optional<uint8_t> reportedLength;

    // The names of the operations called, in order.
    std::vector<std::string> Ops() const;
    // The last call of an operation; fails the test when there is none.
    const ReaderCall& Last(const std::string& op) const;
    int Count(const std::string& op) const;

    ReaderStatus GetFirmwareVersion(char version[25]) override;
    ReaderStatus MifareSelect(uint8_t uid[32], uint8_t* uidLength) override;
    ReaderStatus MifareLogin(uint8_t sector, uint8_t keyType, const uint8_t key[6]) override;
    ReaderStatus MifareReadBlock(uint8_t block, uint8_t data[20]) override;
    ReaderStatus MifareReadValue(int32_t block, uint8_t value[25]) override;
    ReaderStatus MifareWriteValue(int32_t block, const uint8_t data[16]) override;
    ReaderStatus MifareIncrement(int32_t block, const uint8_t data[16]) override;
    ReaderStatus MifareDecrement(int32_t block, const uint8_t data[16]) override;
    ReaderStatus MifareChangeKey(int32_t sector, const uint8_t key[6]) override;
    ReaderStatus MifareHalt() override;
    ReaderStatus MifareRequest(uint8_t atq[2]) override;
    ReaderStatus ReaderBeep(int32_t durationMs) override;
    ReaderStatus ReaderBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) override;
    ReaderStatus ProGetAts(uint8_t ats[256], uint8_t* atsLength) override;
    ReaderStatus ProDeselect() override;
    ReaderStatus ProExchange(const uint8_t command[253], int32_t commandLength, uint8_t response[256],
                             uint8_t* responseLength) override;
    ReaderStatus ProExchangeHex(const char* command, char response[508]) override;
    ReaderStatus EepromWrite(uint16_t address, int32_t length, const uint8_t* data) override;
    ReaderStatus EepromRead(uint16_t address, uint8_t length, uint8_t data[20]) override;
    ReaderStatus ReaderPowerUp() override;
    ReaderStatus ReaderPowerDown() override;
    ReaderStatus ReaderSetLed(uint8_t on, int32_t value) override;
    ReaderStatus CardSelect(uint8_t uid[25], uint8_t* sak, uint8_t* uidLength) override;
    ReaderStatus CardRead(int32_t block, uint8_t data[25], uint8_t* length) override;
    ReaderStatus CardWrite(int32_t block, const uint8_t data[16], int32_t count) override;

private:
    ReaderStatus Record(std::string op, std::vector<int64_t> args = {}, std::vector<uint8_t> bytes = {},
                        std::string text = {});
};

}  // namespace testing_support
