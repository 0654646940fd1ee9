// SPDX-License-Identifier: Apache-2.0
// The status tables the operator reads, the manual page's and the README's,
// hold exactly the one status list (reader_status.h): a code added, renamed
// or reworded in one place and not the other fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/reader_status.h"

namespace {

struct Row {
    std::string code;  // two hexadecimal digits
    std::string name;
    std::string meaning;  // empty where a table words it its own way
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.code << " " << row.name << " \"" << row.meaning << "\""; }

std::vector<Row> Listed(bool withMeaning) {
    std::vector<Row> rows;
#define TELVORIN_LISTED_ROW(name, value, meaning)                            \
    {                                                                         \
        char code[8];                                                         \
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(value)); \
        rows.push_back({code, "BRISKOLT_" #name, withMeaning ? meaning : ""});  \
    }
    BRISKOLT_STATUSES(TELVORIN_LISTED_ROW)
#undef TELVORIN_LISTED_ROW
    return rows;
}

std::vector<std::string> Lines(const char* path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// roff's escaped minus back to the character.
std::string Unescape(std::string text) {
    for (size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) text.erase(at, 1);
    return text;
}

// The STATUS CODES section: ".TP", ".B HH NAME", the meaning.
std::vector<Row> ManPageRows(const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(".SH ", 0) == 0) inSection = lines[i] == ".SH STATUS CODES";
        if (!inSection || lines[i] != ".TP" || i + 2 >= lines.size()) continue;
        std::istringstream tag(lines[i + 1]);
        std::string macro;
        Row row;
        tag >> macro >> row.code >> row.name;
        row.meaning = Unescape(lines[i + 2]);
        EXPECT_EQ(macro, ".B") << lines[i + 1];
        rows.push_back(row);
    }
    return rows;
}

// The README's "Status codes" table: | 0xHH | `NAME` | meaning |.
std::vector<Row> ReadmeRows(const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    for (const std::string& line : lines) {
        char code[8];
        char name[64];
        if (std::sscanf(line.c_str(), "| 0x%2[0-9A-F] | `%63[A-Z0-9_]` |", code, name) == 2) {
            rows.push_back({code, name, ""});
        }
    }
    return rows;
}

TEST(StatusTables, TheManualPageListsEveryStatusWithItsMeaning) {
    EXPECT_EQ(ManPageRows(Lines(TELVORIN_MAN_PAGE)), Listed(true));
}

TEST(StatusTables, TheReadmeListsEveryStatus) { EXPECT_EQ(ReadmeRows(Lines(TELVORIN_README)), Listed(false)); }

}  // namespace
