// SPDX-License-Identifier: Apache-2.0
// The second stage of the type identification for SAK 00, against small
// scripted cards that behave as the datasheets say: an unknown command
// (or a NAK) sends the card back to idle, where it answers nothing until
// it is selected again. GET_VERSION answers are the datasheets' (NTAG213/
// 215/216 Rev 3.2 table 28; MF0ULX1 Rev 3.3 table 15).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "card/type2_identification.h"

namespace card {
namespace {

std::vector<uint8_t> Bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// A card that answers the frames in its table and falls back to idle on
// any other; a frame sent to an idle card is a fault of the procedure.
class ScriptedCard : public Type2Probe {
public:
    ScriptedCard(std::map<std::vector<uint8_t>, std::vector<uint8_t>> answers, bool comesBack)
        : answers_(std::move(answers)), comesBack_(comesBack) {}

    std::optional<std::vector<uint8_t>> Transceive(std::span<const uint8_t> frame) override {
        if (!selected_) {
            ++framesWhileIdle;
            return std::nullopt;
        }
        const auto it = answers_.find(std::vector<uint8_t>(frame.begin(), frame.end()));
        if (it == answers_.end()) {
            selected_ = false;
            return std::nullopt;
        }
        clean_ = false;  // a 1A 00 leaves it waiting for the authentication's second step
        return it->second;
    }
    bool Reselect() override {
        ++reselects;
        selected_ = comesBack_;
        clean_ = true;
        return comesBack_;
    }

    bool SelectedAndClean() const { return selected_ && (clean_ || answeredOnlyVersion_); }
    void AnsweringOnlyVersion() { answeredOnlyVersion_ = true; }

    int framesWhileIdle = 0;
    int reselects = 0;

private:
    std::map<std::vector<uint8_t>, std::vector<uint8_t>> answers_;
    bool comesBack_;
    bool selected_ = true;
    bool clean_ = true;
    bool answeredOnlyVersion_ = false;
};

const std::vector<uint8_t> kGetVersionFrame{0x60};
const std::vector<uint8_t> kAuthenticateFrame{0x1A, 0x00};

TEST(IdentifyType2, EachFamilyByWhatItAnswers) {
    struct Case {
        const char* what;
        const char* version;       // GET_VERSION's answer; "" silent
        const char* authenticate;  // 1A 00's answer; "" silent
        Family family;
        int pages;
    };
    const Case cases[] = {
        {"NTAG213", "00 04 04 02 01 00 0F 03", "", Family::Ntag213, 45},
        {"NTAG215", "00 04 04 02 01 00 11 03", "", Family::Ntag215, 135},
        {"NTAG216", "00 04 04 02 01 00 13 03", "", Family::Ntag216, 231},
        {"MF0UL11", "00 04 03 01 01 00 0B 03", "", Family::UltralightEv1_11, 20},
        {"MF0ULH11 (50 pF subtype)", "00 04 03 02 01 00 0B 03", "", Family::UltralightEv1_11, 20},
        {"MF0UL21", "00 04 03 01 01 00 0E 03", "", Family::UltralightEv1_21, 41},
        // Storage byte decides, not the subtype: an NTAG213 with another subtype.
        {"NTAG213 of subtype 04", "00 04 04 04 01 00 0F 03", "", Family::Ntag213, 45},
        // An answer that names no family here: what the SAK alone offers.
        {"unknown NTAG size", "00 04 04 02 01 00 0D 03", "", Family::Ultralight, 16},
        {"another maker", "00 05 04 02 01 00 0F 03", "", Family::Ultralight, 16},
        {"a short answer", "00", "", Family::Ultralight, 16},
        {"Ultralight C", "", "AF 57 72 93 FD 2F 34 CA 51", Family::UltralightC, 48},
        {"an AF of the wrong length", "", "AF 57 72", Family::Ultralight, 16},
        {"plain Ultralight", "", "", Family::Ultralight, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::vector<uint8_t>, std::vector<uint8_t>> answers;
        if (*c.version != '\0') answers[kGetVersionFrame] = Bytes(c.version);
        if (*c.authenticate != '\0') answers[kAuthenticateFrame] = Bytes(c.authenticate);
        ScriptedCard card(answers, true);
        if (*c.version != '\0') card.AnsweringOnlyVersion();
        const auto type = IdentifyType2(card);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->family, c.family);
        EXPECT_EQ(type->memory, Memory::Ultralight);
        EXPECT_EQ(type->ultralightPages, c.pages);
        EXPECT_EQ(type->memoryBytes, c.pages * 4);
        EXPECT_EQ(card.framesWhileIdle, 0) << "a probe went to a card that had fallen back to idle";
        EXPECT_TRUE(card.SelectedAndClean()) << "the card must be left selected, outside any authentication";
        if (*c.version != '\0') {
            EXPECT_EQ(card.reselects, 0) << "a card that answered GET_VERSION is still selected";
        }
    }
}

TEST(IdentifyType2, ACardThatDoesNotComeBackIsReported) {
    ScriptedCard gone({}, false);
    EXPECT_FALSE(IdentifyType2(gone));
    EXPECT_EQ(gone.framesWhileIdle, 0);
}

// A card reached only by READ: pages 0..readable-1 answer, except those
// from protectedFrom on (reads need the password); a refused READ leaves
// it idle until it is selected again.
class PagedCard : public Type2PageReader {
public:
    PagedCard(int readable, int protectedFrom, bool comesBack = true, int lostAt = -1)
        : readable_(readable), protectedFrom_(protectedFrom), comesBack_(comesBack), lostAt_(lostAt) {}

    Outcome ReadPage(int page) override {
        if (page == lostAt_) {
            return Outcome::Lost;
        }
        if (!selected_) {
            ++readsWhileIdle;
            return Outcome::Refused;
        }
        if (page >= readable_ || page >= protectedFrom_) {
            ++refusals;
            selected_ = false;
            return Outcome::Refused;
        }
        return Outcome::Read;
    }
    bool Reselect() override {
        selected_ = comesBack_;
        return comesBack_;
    }

    bool Selected() const { return selected_; }
    int readsWhileIdle = 0;
    int refusals = 0;

private:
    int readable_;
    int protectedFrom_;
    bool comesBack_;
    int lostAt_;
    bool selected_ = true;
};

TEST(IdentifyType2ByReads, EachFamilyByItsLastReadablePage) {
    struct Case {
        const char* what;
        int readable;       // pages READ answers (the Ultralight C's key pages never read)
        int protectedFrom;  // reads from this page on need the password
        Family family;
        int pages;
    };
    constexpr int kOpen = 1000;
    const Case cases[] = {
        {"plain Ultralight", 16, kOpen, Family::Ultralight, 16},
        {"MF0UL11", 20, kOpen, Family::UltralightEv1_11, 20},
        {"MF0UL21", 41, kOpen, Family::UltralightEv1_21, 41},
        {"Ultralight C", 0x2C, kOpen, Family::UltralightC, 48},
        {"NTAG213", 45, kOpen, Family::Ntag213, 45},
        {"NTAG215", 135, kOpen, Family::Ntag215, 135},
        {"NTAG216", 231, kOpen, Family::Ntag216, 231},
        // Reads protected from AUTH0 on: named as the largest family whose
        // last readable page lies before it.
        {"NTAG216 protecting reads from page 100", 231, 100, Family::Ntag213, 45},
        {"NTAG215 protecting reads from page 4", 135, 4, Family::Ultralight, 16},
        {"Ultralight C protecting reads from page 0x20", 0x2C, 0x20, Family::UltralightEv1_11, 20},
        {"NTAG213 protecting reads from page 44", 45, 44, Family::UltralightC, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagedCard card(c.readable, c.protectedFrom);
        const auto type = IdentifyType2ByReads(card);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->family, c.family);
        EXPECT_EQ(type->memory, Memory::Ultralight);
        EXPECT_EQ(type->ultralightPages, c.pages);
        EXPECT_LE(card.refusals, 1) << "the probes stop at the first refusal";
        EXPECT_EQ(card.readsWhileIdle, 0) << "a READ went to a card left idle by a refusal";
        EXPECT_TRUE(card.Selected()) << "the card must be left selected";
    }
}

TEST(IdentifyType2ByReads, ACardThatGoesAwayIsReported) {
    PagedCard notBack(16, 1000, false);
    EXPECT_FALSE(IdentifyType2ByReads(notBack)) << "refused, then not selected again";
    PagedCard lost(231, 1000, true, 0x2B);
    EXPECT_FALSE(IdentifyType2ByReads(lost)) << "the reader lost the card mid-way";
}

TEST(Type2FamilyWithPages, OnlyTheFamiliesPageCounts) {
    const std::pair<int, std::optional<Family>> cases[] = {
        {16, Family::Ultralight}, {20, Family::UltralightEv1_11}, {41, Family::UltralightEv1_21},
        {48, Family::UltralightC}, {45, Family::Ntag213},         {135, Family::Ntag215},
        {231, Family::Ntag216},   {44, std::nullopt},             {0, std::nullopt},
        {64, std::nullopt},
    };
    for (const auto& [pages, family] : cases) {
        EXPECT_EQ(Type2FamilyWithPages(pages), family) << pages;
    }
    EXPECT_EQ(Type2ReadablePages(48), 0x2C) << "the Ultralight C's READ stops before its key pages";
    EXPECT_EQ(Type2ReadablePages(45), 45);
    EXPECT_EQ(Type2ReadablePages(16), 16);
    EXPECT_EQ(Type2ReadablePages(64), 64) << "no family: every page";
}

}  // namespace
}  // namespace card
