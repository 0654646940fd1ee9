#include "pcsc/pcsc_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace pcsc {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A byte from a decimal or 0x-prefixed number; fallback when unset or unreadable.
uint8_t ByteSetting(const char* text, uint8_t fallback) {
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    return (*end == '\0' && value >= 0 && value <= 0xFF) ? static_cast<uint8_t>(value) : fallback;
}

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
    config.keySlot = ByteSetting(std::getenv("BRISKOLT_PCSC_KEY_SLOT"), 0x00);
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
