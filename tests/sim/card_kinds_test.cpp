// SPDX-License-Identifier: Apache-2.0
// The registry of card kinds: every row makes the card it describes, and the
// names programs accept are the registry's.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "card/identification.h"
#include "sim/model/card_factory.h"
#include "sim/model/card_kinds.h"
#include "tests/sim/sim_test_reader.h"

namespace sim::test {
namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

TEST(CardKinds, NamesAreUniqueAndFoundInAnyCase) {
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
        EXPECT_EQ(kind.description.find('\n'), std::string_view::npos) << "--list-cards prints one line a kind";
        EXPECT_EQ(FindCardKind(Upper(kind.name)), &kind);
        const auto parsed = ParseCardKind(Upper(kind.name));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->Name(), kind.name);
        EXPECT_NE(CardKindChoices().find(std::string(kind.name)), std::string::npos);
    }
    for (const char* unknown : {"", "classic2k", "dual ", "ultra", "none-"}) {
        EXPECT_EQ(FindCardKind(unknown), nullptr) << unknown;
        EXPECT_FALSE(ParseCardKind(unknown)) << unknown;
    }
    EXPECT_FALSE(MakeCard(CardKind{"classic2k"})) << "a kind nobody registered makes no card";
}

// A row's identity must be one a card can have, and the card must offer the
// memory every reader infers from its SAK.
TEST(CardKinds, EachRowMakesTheCardItDescribes) {
    for (const auto& kind : CardKinds()) {
        SCOPED_TRACE(std::string(kind.name));
        const auto card = MakeCard(CardKind{kind.name});
        if (kind.make == nullptr) {
            EXPECT_EQ(card, nullptr);
            continue;
        }
        ASSERT_NE(card, nullptr);
        const CardIdentity& identity = card->Identity();
        EXPECT_EQ(identity.atqa, kind.atqa);
        EXPECT_EQ(identity.sak, kind.sak);
        EXPECT_EQ(identity.uid, std::vector<uint8_t>(kind.uid.begin(), kind.uid.end()));
        EXPECT_TRUE(ValidUid(identity.uid));
        EXPECT_TRUE(KindTakesUidLength(kind, identity.uid.size())) << "its own UID has a length it refuses";
        // ATQA bits 7-6 give the UID size: 00 single, 01 double, 10 triple.
        const size_t uidLength = (kind.atqa & 0x00C0) == 0 ? 4 : (kind.atqa & 0x00C0) == 0x0040 ? 7 : 10;
        EXPECT_EQ(uidLength, identity.uid.size()) << "ATQA " << std::hex << kind.atqa;

        const card::CardType type = card::Identify(kind.sak, kind.atqa);
        EXPECT_EQ(type.memory == card::Memory::Classic, card->Classic() != nullptr);
        EXPECT_EQ(type.memory == card::Memory::Ultralight, card->Pages() != nullptr);
    }
}

// Select asks a card with SAK 00 what it is (GET_VERSION, then the
// Ultralight C's authenticate), so CardRead and CardWrite take exactly the
// pages of its family; the Ultralight C's READ stops before its key pages
// (0x2C-0x2F), which only take writes.
TEST(CardKinds, SelectTellsEachType2FamilyAndItsPages) {
    struct Case {
        const char* kind;
        int pages;
        int lastReadable;
    };
    const Case cases[] = {
        {"ultralight", 16, 15},       {"ultralight-c", 48, 0x2B},  {"ultralight-ev1-11", 20, 19},
        {"ultralight-ev1-21", 41, 40}, {"ntag213", 45, 44},          {"ntag215", 135, 134},
        {"ntag216", 231, 230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TestReader reader{CardKind{c.kind}};
        ASSERT_EQ(reader.Select(), BRISKOLT_OK);
        Bytes16 data{};
        EXPECT_EQ(reader.Read(c.lastReadable, data), BRISKOLT_OK);
        EXPECT_EQ(reader.Read(c.pages, data), BRISKOLT_BAD_ARGUMENT);
        EXPECT_EQ(reader.Write(c.pages, data, 4), BRISKOLT_BAD_ARGUMENT);
        EXPECT_EQ(reader.Write(c.pages - 1, data, 4), BRISKOLT_OK) << "the last page takes a write";
    }
}

TEST(CardKinds, ChoicesEndWithTheEmptyReader) {
    const std::string choices = CardKindChoices();
    EXPECT_EQ(choices.rfind(" or none"), choices.size() - std::string(" or none").size()) << choices;
    EXPECT_EQ(CardKinds().back().name, CardKind::None.Name());
}

}  // namespace
}  // namespace sim::test
