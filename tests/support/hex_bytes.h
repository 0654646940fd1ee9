// SPDX-License-Identifier: Apache-2.0
// Bytes written as hex in test tables, and bytes shown as hex in failure
// messages: "FF CA 00 00 00". One spelling for every test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Pairs of hex digits, either case, spaces anywhere between the pairs
// ("FFCA0000", "ff ca 00 00"). Test data that is not hex throws
// std::invalid_argument, so the test fails on it rather than sends less.
std::vector<uint8_t> Bytes(std::string_view hex);

// Upper-case pairs separated by one space; "" for no bytes.
std::string Hex(std::span<const uint8_t> bytes);

}  // namespace testing_support
