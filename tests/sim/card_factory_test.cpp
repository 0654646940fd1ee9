// SPDX-License-Identifier: Apache-2.0
// The factory: every kind of the card registry makes a card with the row's
// identity and the memory a reader infers for it, any case of its name is
// accepted, and Select tells each Type 2 family's pages from the card itself.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "card/card_kinds.h"
#include "card/identification.h"
#include "card/type2_family.h"
#include "sim/model/card_factory.h"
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

TEST(CardFactory, EachRowMakesTheCardItDescribes) {
    for (const auto& kind : card::CardKinds()) {
        SCOPED_TRACE(std::string(kind.name));
        const auto parsed = ParseCardKind(Upper(kind.name));
        ASSERT_TRUE(parsed) << "any case of a registered name";
        EXPECT_EQ(parsed->Name(), kind.name);
        const auto made = MakeCard(CardKind{kind.name});
        if (kind.model == card::CardModel::None) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        const CardIdentity& identity = made->Identity();
        EXPECT_EQ(identity.atqa, kind.atqa);
        EXPECT_EQ(identity.sak, kind.sak);
        EXPECT_EQ(identity.uid, std::vector<uint8_t>(kind.uid.begin(), kind.uid.end()));

        const card::CardType type = card::Describe(kind.family);
        EXPECT_EQ(type.memory == card::Memory::Classic, made->Classic() != nullptr);
        EXPECT_EQ(type.memory == card::Memory::Ultralight, made->Pages() != nullptr);
        if (made->Pages() != nullptr) {
            EXPECT_EQ(made->Pages()->PageCount(), type.ultralightPages);
        }
    }
    for (const char* unknown : {"", "classic2k", "dual ", "ultra", "none-"}) {
        EXPECT_FALSE(ParseCardKind(unknown)) << unknown;
        EXPECT_FALSE(MakeCard(CardKind{unknown})) << "a kind nobody registered makes no card";
    }
}

// Select asks a card with SAK 00 what it is (GET_VERSION, then the
// Ultralight C's authenticate), so CardRead and CardWrite take exactly the
// pages of its family; the Ultralight C's READ stops before its key pages,
// which only take writes.
TEST(CardFactory, SelectTellsEachType2FamilyAndItsPages) {
    int type2Kinds = 0;
    for (const auto& kind : card::CardKinds()) {
        if (kind.model != card::CardModel::Type2) {
            continue;
        }
        ++type2Kinds;
        SCOPED_TRACE(std::string(kind.name));
        const card::Type2Layout& layout = card::LayoutOf(kind.family);
        TestReader reader{CardKind{kind.name}};
        ASSERT_EQ(reader.Select(), BRISKOLT_OK);
        Bytes16 data{};
        EXPECT_EQ(reader.Read(layout.readablePages - 1, data), BRISKOLT_OK);
        EXPECT_EQ(reader.Read(layout.pages, data), BRISKOLT_BAD_ARGUMENT);
        EXPECT_EQ(reader.Write(layout.pages, data, 4), BRISKOLT_BAD_ARGUMENT);
        EXPECT_EQ(reader.Write(layout.pages - 1, data, 4), BRISKOLT_OK) << "the last page takes a write";
    }
    EXPECT_GT(type2Kinds, 0);
}

}  // namespace
}  // namespace sim::test
