// SPDX-License-Identifier: Apache-2.0
#include "sim/model/iso7816_app.h"

#include "reader/hex_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using sim::Iso7816App;

constexpr const char* kAidHex = "F054454C564F52494E";
const std::string kSelectApp = std::string("00A4040C09") + kAidHex;

// Sends a command written in hex and returns the response in hex.
std::string Send(Iso7816App& app, const std::string& command) {
    std::vector<uint8_t> apdu;
    EXPECT_EQ(reader::ParseApduHex(command.c_str(), apdu), BRISKOLT_OK) << command;
    const std::vector<uint8_t> response = app.Process(apdu);
    std::vector<char> text(2 * response.size() + 1);
    EXPECT_EQ(reader::FormatResponseHex(response, text.data(), text.size()), BRISKOLT_OK);
    return text.data();
}

std::string Sw(const std::string& response) {
    return response.size() < 4 ? response : response.substr(response.size() - 4);
}

struct Case {
    const char* command;
    const char* response;
};

void ExpectResponses(Iso7816App& app, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Send(app, c.command), c.response) << c.command;
    }
}

TEST(Iso7816App, GetChallengeAnswersLeRandomBytes) {
    Iso7816App app;
    const std::string answer = Send(app, "0084000004");
    ASSERT_EQ(answer.size(), 2 * (4 + 2)) << answer;
    EXPECT_EQ(Sw(answer), "9000");

    struct LeCase {
        const char* command;
        size_t dataBytes;
    };
    const LeCase cases[] = {{"0084000001", 1}, {"0084000008", 8}, {"00840000FD", 253}};
    for (const LeCase& c : cases) {
        const std::string r = Send(app, c.command);
        EXPECT_EQ(r.size(), 2 * (c.dataBytes + 2)) << c.command;
        EXPECT_EQ(Sw(r), "9000") << c.command;
    }
}

TEST(Iso7816App, GetChallengeRefusesWhatCannotBeAnswered) {
    Iso7816App app;
    ExpectResponses(app, {
                             {"00840000", "6700"},        // no Le
                             {"0084000000", "6700"},      // 256 bytes + SW exceed 256
                             {"00840000FF", "6700"},      // 255 bytes + SW exceed 256
                             {"00840000FE", "6700"},      // 254 bytes + SW: no length byte for them
                             {"008400000100", "6700"},    // command data
                             {"00840000010008", "6700"},  // command data and Le
                             {"0084010004", "6A86"},
                             {"0084000104", "6A86"},
                         });
}

TEST(Iso7816App, ChallengesDifferAndFollowTheSeed) {
    Iso7816App first(7);
    Iso7816App same(7);
    Iso7816App other(8);
    const std::string a = Send(first, "0084000008");
    const std::string b = Send(first, "0084000008");
    EXPECT_NE(a, b);
    EXPECT_EQ(Send(same, "0084000008"), a);
    EXPECT_EQ(Send(same, "0084000008"), b);
    EXPECT_NE(Send(other, "0084000008"), a);
    // Power loss does not replay the sequence.
    first.Reset();
    const std::string c = Send(first, "0084000008");
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

TEST(Iso7816App, SelectsItsApplicationAndTheMasterFile) {
    Iso7816App app;
    const std::string fci = std::string("6F0B8409") + kAidHex;
    ExpectResponses(app, {
                             {kSelectApp.c_str(), "9000"},
                             {(std::string("00A4040009") + kAidHex).c_str(), "9000"},  // case 3: no data
                             {(std::string("00A4040009") + kAidHex + "00").c_str(),
                              (fci + "9000").c_str()},
                             {(std::string("00A4040009") + kAidHex + "0D").c_str(),
                              (fci + "9000").c_str()},
                             {(std::string("00A4040009") + kAidHex + "0C").c_str(), "6C0D"},
                         });
    EXPECT_TRUE(app.ApplicationSelected());

    ExpectResponses(app, {{"00A4000C023F00", "9000"}});
    EXPECT_FALSE(app.ApplicationSelected());

    const Case mfCases[] = {
        {"00A4000C", "9000"},                 // no data: the master file
        {"00A40000", "9000"},                 // case 1: no data
        {"00A4000000", "6F0483023F009000"},   // with its FCI
        {"00A40000023F00", "9000"},           // case 3: no data
        {"00A40000023F0000", "6F0483023F009000"},
    };
    for (const Case& c : mfCases) {
        Send(app, kSelectApp);
        ASSERT_TRUE(app.ApplicationSelected());
        EXPECT_EQ(Send(app, c.command), c.response) << c.command;
        EXPECT_FALSE(app.ApplicationSelected()) << c.command;
    }
}

TEST(Iso7816App, FailedSelectKeepsTheCurrentSelection) {
    Iso7816App app;
    Send(app, kSelectApp);
    ExpectResponses(app, {
                             {"00A4040C08F054454C564F5249", "6A82"},      // AID less its last byte
                             {"00A4040C0AF054454C564F52494E00", "6A82"},  // one byte more
                             {"00A4040C09A0000000031010AA00", "6A82"},
                             {"00A4000C023F01", "6A82"},
                             {"00A4000C013F", "6A87"},
                             {"00A4000C033F0000", "6A87"},
                             {"00A4040C", "6A87"},
                             {"00A4040C11000102030405060708090A0B0C0D0E0F10", "6A87"},
                             {(std::string("00A4020C09") + kAidHex).c_str(), "6A86"},
                             {(std::string("00A4040409") + kAidHex).c_str(), "6A86"},
                             {(std::string("00A4040209") + kAidHex).c_str(), "6A86"},
                             {"00A40004023F00", "6A86"},
                         });
    EXPECT_TRUE(app.ApplicationSelected());
}

TEST(Iso7816App, ReadsTheApplicationFileByShortIdentifier) {
    Iso7816App app;
    const std::string file = "54454C564F52494E2053494D20312E30";  // "TELVORIN SIM 1.0"
    EXPECT_EQ(Send(app, "00B0810010"), "6A82");  // outside the application
    Send(app, kSelectApp);
    ExpectResponses(app, {
                             {"00B0810010", (file + "9000").c_str()},
                             {"00B0810000", (file + "9000").c_str()},               // Le 00: all
                             {"00B0810804", (file.substr(16, 8) + "9000").c_str()},
                             {"00B0810F00", (file.substr(30) + "9000").c_str()},
                             {"00B0810810", (file.substr(16) + "6282").c_str()},   // past the end
                             {"00B0811001", "6B00"},
                             {"00B081FF01", "6B00"},
                             {"00B0820001", "6A82"},
                             {"00B0A10001", "6A86"},
                             {"00B0000001", "6986"},
                             {"00B08100", "6700"},
                             {"00B081000100", "6700"},
                         });
    app.Reset();
    EXPECT_FALSE(app.ApplicationSelected());
    EXPECT_EQ(Send(app, "00B0810010"), "6A82");
}

TEST(Iso7816App, RefusesMalformedAndUnsupportedCommands) {
    Iso7816App app;
    const std::vector<std::vector<uint8_t>> tooShort = {{}, {0x00}, {0x00, 0x84}, {0x00, 0x84, 0x00}};
    for (const auto& apdu : tooShort) {
        EXPECT_EQ(app.Process(apdu), (std::vector<uint8_t>{0x67, 0x00})) << apdu.size() << " bytes";
    }
    ExpectResponses(app, {
                             {"8084000004", "6E00"},
                             {"FF84000004", "6E00"},
                             {"0C84000004", "6E00"},
                             {"8012000000", "6E00"},  // class is judged before instruction
                             {"0012000000", "6D00"},
                             {"00CA000000", "6D00"},
                             {"00B2010400", "6D00"},
                             {"00A4040009F054", "6700"},                      // Lc beyond the data
                             {"00A4040C02F054454C564F52494E", "6700"},       // Lc short of the data
                             {"00840000000004", "6700"},                      // extended Le
                             {"00A40400000009F054454C564F52494E", "6700"},    // extended Lc
                             {"00A4040CFF00", "6700"},
                         });
    EXPECT_FALSE(app.ApplicationSelected());
}

TEST(Iso7816App, AnyInputGetsAStatusWordWithinTheResponseBuffer) {
    Iso7816App app;
    std::mt19937 random(12345);
    std::vector<uint8_t> apdu;
    for (int round = 0; round < 20000; ++round) {
        apdu.resize(random() % 300);
        for (uint8_t& b : apdu) {
            b = static_cast<uint8_t>(random());
        }
        // Steer some commands toward the supported class and instructions.
        static const uint8_t kIns[] = {0xA4, 0x84, 0xB0};
        if (apdu.size() >= 2 && round % 2 == 0) {
            apdu[0] = 0x00;
            apdu[1] = kIns[round % 3];
        }
        const std::vector<uint8_t> response = app.Process(apdu);
        ASSERT_GE(response.size(), 2u);
        ASSERT_LE(response.size(), 256u);
        const uint8_t sw1 = response[response.size() - 2];
        ASSERT_TRUE(sw1 == 0x90 || sw1 == 0x62 || sw1 == 0x67 || sw1 == 0x69 || sw1 == 0x6A ||
                    sw1 == 0x6B || sw1 == 0x6C || sw1 == 0x6D || sw1 == 0x6E)
            << "SW1 " << int{sw1};
    }
}

}  // namespace
