// SPDX-License-Identifier: Apache-2.0
// The card registry: its rows are cards that can exist, its names are what
// command lines take, and every other reader of card/card_kinds.txt (the
// README tables, the shell wiring, ./run's check before it sets anything
// up) reads the same rows as the programs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "card/card_kinds.h"
#include "card/identification.h"
#include "card/type2_family.h"
#include "card/uid.h"

namespace card {
namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

TEST(CardKinds, NamesAreWhatCommandLinesTake) {
    std::set<std::string_view> seen;
    for (const auto& kind : CardKinds()) {
        SCOPED_TRACE(std::string(kind.name));
        EXPECT_TRUE(seen.insert(kind.name).second) << "registered twice";
        for (char c : kind.name) {
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                        c == '-')
                << "a name is typed on command lines and in shell scripts";
        }
        EXPECT_FALSE(kind.description.empty());
        EXPECT_EQ(FindCardKind(Upper(kind.name)), &kind);
    }
    for (const char* unknown : {"", "classic2k", "dual ", "ultra", "none-"}) {
        EXPECT_EQ(FindCardKind(unknown), nullptr) << unknown;
    }
    const std::string choices = CardKindChoices();
    EXPECT_EQ(choices.rfind(" or none"), choices.size() - std::string(" or none").size()) << choices;
    EXPECT_EQ(CardKinds().back().model, CardModel::None) << "the empty reader is listed last";
}

// A row's identity must be one a card can have, and a reader that sees it
// must take it for the row's family (the SAK alone says "Ultralight family"
// for every Type 2 card; Select then asks the card).
TEST(CardKinds, EachIdentityIsTheFamilyItClaims) {
    for (const auto& kind : CardKinds()) {
        SCOPED_TRACE(std::string(kind.name));
        if (kind.model == CardModel::None) {
            EXPECT_TRUE(kind.uid.empty());
            continue;
        }
        EXPECT_TRUE(ValidUid(kind.uid));
        EXPECT_TRUE(KindTakesUidLength(kind, kind.uid.size())) << "its own UID has a length it refuses";
        // ATQA bits 7-6 give the UID size: 00 single, 01 double, 10 triple.
        const size_t uidLength = (kind.atqa & 0x00C0) == 0 ? 4 : (kind.atqa & 0x00C0) == 0x0040 ? 7 : 10;
        EXPECT_EQ(uidLength, kind.uid.size()) << "ATQA " << std::hex << kind.atqa;

        const CardType seen = Identify(kind.sak, kind.atqa);
        const bool type2 = kind.model == CardModel::Type2;
        EXPECT_EQ(type2, IsType2(kind.family));
        EXPECT_EQ(seen.family, type2 ? Family::Ultralight : kind.family);
        EXPECT_EQ(seen.iso14443_4, kind.model == CardModel::Dual || kind.model == CardModel::Desfire ||
                                       kind.model == CardModel::Ntag424);
        EXPECT_EQ(kind.memoryBytes != 0, kind.model == CardModel::Desfire) << "only a DESFire's memory is a column";
    }
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Shown {
    std::string atqa, sak, uid;  // as the document writes them: 0x0004, 0x08, "3A 51 7C 92"
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* os) { *os << shown.atqa << " " << shown.sak << " `" << shown.uid << "`"; }

std::map<std::string, Shown> Registry(bool withNone) {
    std::map<std::string, Shown> rows;
    for (const auto& kind : CardKinds()) {
        if (kind.model == CardModel::None) {
            if (withNone) rows[std::string(kind.name)] = {};
            continue;
        }
        char atqa[8];
        char sak[8];
        std::snprintf(atqa, sizeof atqa, "0x%04X", static_cast<unsigned>(kind.atqa));
        std::snprintf(sak, sizeof sak, "0x%02X", static_cast<unsigned>(kind.sak));
        std::string uid;
        for (uint8_t byte : kind.uid) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(byte));
            uid += (uid.empty() ? "" : " ") + std::string(hex);
        }
        rows[std::string(kind.name)] = {atqa, sak, uid};
    }
    return rows;
}

// The rows of the table under heading: a first cell beginning with a kind
// in backquotes, the ATQA and SAK in 0x form and the UID in backquotes.
std::map<std::string, Shown> MarkdownRows(const std::string& path, const std::string& heading) {
    std::map<std::string, Shown> rows;
    const std::regex row(R"(^\| `([a-z0-9-]+)`[^|]*\|(.*)$)");
    const std::regex atqa(R"(\| (0x[0-9A-F]{4}) \|)");
    const std::regex sak(R"(\| (0x[0-9A-F]{2}) \|)");
    const std::regex uid(R"(\| `([0-9A-F]{2}(?: [0-9A-F]{2})*)` \|)");
    bool in = false;
    for (const std::string& line : Lines(path)) {
        if (line.rfind('#', 0) == 0) in = line == heading;
        std::smatch m;
        if (!in || !std::regex_match(line, m, row)) continue;
        const std::string name = m[1];
        const std::string rest = "|" + std::string(m[2]);
        Shown shown;
        if (std::regex_search(rest, m, atqa)) shown.atqa = m[1];
        if (std::regex_search(rest, m, sak)) shown.sak = m[1];
        // The UID is the cell of 4, 7 or 10 bytes (not the ATQA's 2 as sent).
        for (auto at = std::sregex_iterator(rest.begin(), rest.end(), uid); at != std::sregex_iterator(); ++at) {
            const std::string bytes = (*at)[1];
            const size_t count = (bytes.size() + 1) / 3;
            if (count == 4 || count == 7 || count == 10) shown.uid = bytes;
        }
        EXPECT_TRUE(rows.emplace(name, shown).second) << path << ": " << name << " twice";
    }
    return rows;
}

TEST(CardKinds, TheReadmeTablesAreTheRegistrys) {
    const std::string root = TELVORIN_SOURCE_DIR;
    EXPECT_EQ(MarkdownRows(root + "/README.md", "### Cards"), Registry(true));
    EXPECT_EQ(MarkdownRows(root + "/sim/README.md", "## The cards"), Registry(false));
}

// The shell's reading of the table (vreader/virtual_reader.sh, which ./run
// and the launcher source): each kind in any case passes, a misspelt one
// returns 2 with the programs' own list of choices.
int CheckCard(const std::string& card, std::string& choices) {
    const std::string root = TELVORIN_SOURCE_DIR;
    const std::string command = "sh -c '. \"$0\"/vreader/virtual_reader.sh; telvorin_virtual_check_card "
                                "\"$0\"/card/card_kinds.txt \"$1\"; status=$?; printf %s \"$telvorin_virtual_choices\"; "
                                "exit $status' '" + root + "' '" + card + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return -1;
    choices.clear();
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) choices.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CardKinds, TheShellReadsTheSameKinds) {
    std::string choices;
    for (const auto& kind : CardKinds()) {
        EXPECT_EQ(CheckCard(Upper(kind.name), choices), 0) << kind.name;
    }
    EXPECT_EQ(CheckCard("ntag2133", choices), 2);
    EXPECT_EQ(choices, CardKindChoices());
}

// ./run checks the card against the table before it installs, builds or
// starts anything: a misspelt kind exits 2 at once with the registry's list.
TEST(CardKinds, RunRefusesAMisspeltKindBeforeSetup) {
    const std::string root = TELVORIN_SOURCE_DIR;
    const std::string command = "'" + root + "/run' nfc --virtual ntag2133 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << output;
    EXPECT_EQ(output, "./run: unknown card 'ntag2133' (choose " + CardKindChoices() + ")\n");
}

}  // namespace
}  // namespace card
