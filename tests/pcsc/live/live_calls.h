// SPDX-License-Identifier: Apache-2.0
// Operations as values: each call runs one operation on any ReaderApi and
// gives its status and what it wrote, as text, so that two libraries'
// outcomes can be compared and printed.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "reader/reader_api.h"

namespace pcsc_live {

struct Outcome {
    ReaderStatus status;
    std::string output;  // the operation's outputs when it succeeded, as hex
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o);

struct Call {
    std::string name;
    std::function<Outcome(reader::ReaderApi&)> run;
};

Call Select();
Call Request();
Call Halt();
Call Login(int sector, uint8_t keyType, const std::string& keyHex);
Call Read(int32_t block);
Call Write(int32_t block, const std::string& hex, int32_t count = 16);
Call ReadValue(int32_t block);
Call WriteValue(int32_t block, int32_t value);
Call Increment(int32_t block, int32_t amount);
Call Decrement(int32_t block, int32_t amount);
Call ChangeKey(int32_t sector, const std::string& keyHex);
Call Ats();
Call Deselect();
Call Exchange(const std::string& hex);
Call ExchangeHex(const char* text);  // null allowed
Call PowerDown();
Call PowerUp();
Call Firmware();
Call Beep(int32_t ms);
Call BeepRepeat(uint8_t count, int32_t onMs, int32_t offMs);
Call Led(uint8_t on, int32_t value);
Call EepromRead(uint16_t address, uint8_t length);
Call EepromWrite(uint16_t address, const std::string& hex);

inline constexpr const char* kFF = "FF FF FF FF FF FF";

}  // namespace pcsc_live
