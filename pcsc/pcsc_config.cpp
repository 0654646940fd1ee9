// SPDX-License-Identifier: Apache-2.0
#include "pcsc/pcsc_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace pcsc {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A byte from a decimal or 0x-prefixed number; nothing when unset or unreadable.
std::optional<uint8_t> ParseByte(const char* text) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    return (*end == '\0' && value >= 0 && value <= 0xFF) ? std::optional<uint8_t>(static_cast<uint8_t>(value))
                                                        : std::nullopt;
}

uint8_t ByteSetting(const char* text, uint8_t fallback) { return ParseByte(text).value_or(fallback); }

}  // namespace

bool ReaderNameMatches(const std::string& name, const std::string& pattern) {
    const auto found = std::search(name.begin(), name.end(), pattern.begin(), pattern.end(),
                                   [](char a, char b) { return Lower(a) == Lower(b); });
    return found != name.end() || pattern.empty();
}

PcscConfig PcscConfigFromEnvironment() {
    PcscConfig config;
    if (const char* reader = std::getenv("BRISKOLT_PCSC_READER")) {
        config.readerPattern = reader;
    }
    const char* slot = std::getenv("BRISKOLT_PCSC_KEY_SLOT");
    if (slot != nullptr && std::string_view(slot) == "type") {
        config.keyByType = true;
        config.keySlotSet = true;
    } else {
        const auto chosen = ParseByte(slot);
        config.keySlot = chosen.value_or(0x00);
        config.keySlotSet = chosen.has_value();
    }
    const char* structure = std::getenv("BRISKOLT_PCSC_KEY_STRUCTURE");
    const std::string_view s = structure ? structure : "";
    if (s == "nonvolatile") {
        config.keyStructure = 0x20;
    } else if (s != "volatile") {
        config.keyStructure = ByteSetting(structure, 0x00);
    }
    return config;
}

}  // namespace pcsc
