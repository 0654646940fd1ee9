// SPDX-License-Identifier: Apache-2.0
#include "tests/nfc/tool_output.h"

#include <array>
#include <cstdio>

namespace nfc_test {

std::string RunTool(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n = 0;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            output.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    return output;
}

std::string Spaced(std::initializer_list<uint8_t> bytes) { return Spaced(std::vector<uint8_t>(bytes)); }

std::string Spaced(const std::vector<uint8_t>& bytes) {
    std::string text;
    char piece[8];
    for (const uint8_t b : bytes) {
        std::snprintf(piece, sizeof piece, "%02x  ", b);
        text += piece;
    }
    return text;
}

}  // namespace nfc_test
