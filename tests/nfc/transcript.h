// SPDX-License-Identifier: Apache-2.0
// Steps of a session with a reader, each run through the ReaderApi and
// written down as one line ("CardRead 4 -> OK 00 11 ..."), so that two
// readers can be compared line by line and a difference shows in context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reader/reader_api.h"

namespace nfc_test {

struct Step {
    std::string what;
    std::function<std::string(reader::ReaderApi&)> run;  // the outcome
};

std::vector<std::string> Transcript(reader::ReaderApi& reader, const std::vector<Step>& steps);

using Key = std::vector<uint8_t>;
inline const Key kTransportKey(6, 0xFF);

Step Request();
Step Select();
Step Halt();
Step Login(int sector, bool keyA, const Key& key = kTransportKey);
Step Read(int block);
Step Write(int block, const std::vector<uint8_t>& data, int count = 16);
Step ReadValue(int block);
Step WriteValue(int block, int32_t value);
Step Increment(int block, int32_t amount);
Step Decrement(int block, int32_t amount);
Step ChangeKey(int sector, const Key& key);
Step Ats();
Step Apdu(const std::string& hex);
Step Deselect();
Step PowerDown();
Step PowerUp();
Step Beep();
Step Firmware();

// 16 bytes counting up from first.
std::vector<uint8_t> Pattern(uint8_t first);
// A sector trailer: key A, access bits (3), GPB, key B.
std::vector<uint8_t> Trailer(const Key& keyA, std::vector<uint8_t> accessBits, uint8_t gpb, const Key& keyB);

}  // namespace nfc_test
