// SPDX-License-Identifier: Apache-2.0
#include "session_script/session_header.h"

#include <array>
#include <utility>

namespace script {

namespace {

constexpr std::string_view kCardKey = "card:";

std::string OneLine(std::string_view value) {
    std::string line(value);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return line;
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string HeaderText(const SessionHeader& header) {
    const std::array<std::pair<std::string_view, const std::string*>, 5> fields{{
        {"reader library", &header.library},
        {"reader", &header.reader},
        {"firmware", &header.firmware},
        {"card", &header.card},
        {"selected", &header.selected},
    }};
    std::string text;
    for (const auto& [key, value] : fields) {
        if (value->empty()) continue;
        text += "# ";
        text += key;
        text += ": ";
        text += OneLine(*value);
        text += '\n';
    }
    return text;
}

HeaderCard ReadHeaderCard(std::string_view text) {
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        if (line.front() != '#') break;
        line = Trimmed(line.substr(1));
        if (line.starts_with(kCardKey)) return {std::string(Trimmed(line.substr(kCardKey.size()))), lineNumber};
    }
    return {};
}

}  // namespace script
