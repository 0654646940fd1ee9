// SPDX-License-Identifier: Apache-2.0
// A reader library stand-in for tests: records every call with its arguments
// and answers with statuses and outputs the test chose.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader/reader_api.h"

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
    // When set, GetFirmwareVersion and ProExchangeHex fill their whole buffer
    // with it and leave out the terminating zero, as a careless library might.
    std::optional<char> unterminatedFill;

    // The names of the operations called, in order.
    std::vector<std::string> Ops() const;
    // The last call of an operation; fails the test when there is none.
    const ReaderCall& Last(const std::string& op) const;
    int Count(const std::string& op) const;

#define TELVORIN_RECORDING_READER_OPERATION(name, params, args) ReaderStatus name params override;
    BRISKOLT_OPERATIONS(TELVORIN_RECORDING_READER_OPERATION)
#undef TELVORIN_RECORDING_READER_OPERATION

private:
    ReaderStatus Record(std::string op, std::vector<int64_t> args = {}, std::vector<uint8_t> bytes = {},
                        std::string text = {});
};

}  // namespace testing_support
