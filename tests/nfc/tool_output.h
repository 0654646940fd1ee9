// SPDX-License-Identifier: Apache-2.0
// Running a libnfc or pcsc-tools program and reading what it printed: most
// of them exit 0 on failure, so their output is what a test checks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace nfc_test {

// The program's stdout and stderr together (command runs under /bin/sh).
std::string RunTool(const std::string& command);

// libnfc's way of writing bytes: lower-case pairs, each followed by two spaces.
std::string Spaced(std::initializer_list<uint8_t> bytes);
std::string Spaced(const std::vector<uint8_t>& bytes);

}  // namespace nfc_test
