// SPDX-License-Identifier: Apache-2.0
// The virtual reader from outside, through a real (private) pcscd: what
// pcsc-tools' scriptor sees, what pcscd reports when the reader or pcscd
// goes away, and that the fixture leaves no process behind, whatever happens.
#include <gtest/gtest.h>
#include <winscard.h>

#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testbed/pcsc_fixture.h"

namespace {

using pcsc_support::PcscFixture;
using pcsc_support::PcscFixtureOptions;

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

// This process's children, running or not yet reaped.
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0;
        if (stat >> pid >> name >> state >> parent && parent == getpid()) {
            children.push_back(std::stoi(pid));
        }
    }
    return children;
}

// scriptor's whole output for these commands, one APDU per line.
std::string RunScriptor(const std::string& reader, const std::string& commands) {
    std::string file = (std::filesystem::temp_directory_path() / "vreader-apdus-XXXXXX").string();
    const int fd = mkstemp(file.data());
    if (fd < 0) {
        ADD_FAILURE() << "mkstemp " << file;
        return {};
    }
    close(fd);
    std::ofstream(file) << commands;
    const std::string command =
        std::string("timeout 20 ") + TELVORIN_SCRIPTOR_PATH + " -r '" + reader + "' < " + file + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> buffer;
        while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
            output += buffer.data();
        }
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << output;
    } else {
        ADD_FAILURE() << "cannot run " << command;
    }
    std::filesystem::remove(file);
    return output;
}

struct ScriptorCase {
    const char* name;
    PcscFixtureOptions options;
    const char* commands;
    std::vector<const char*> expected;  // lines of scriptor's output, in order

    friend void PrintTo(const ScriptorCase& c, std::ostream* os) { *os << c.name; }
};

const char* const kClassicLogin =
    "FF CA 00 00 00\n"
    "FF 82 00 01 06 FF FF FF FF FF FF\n"
    "FF 86 00 00 05 01 00 00 60 01\n"
    "FF B0 00 00 10\n";

std::vector<ScriptorCase> ScriptorCases() {
    PcscFixtureOptions classic;
    classic.card = "classic1k";
    PcscFixtureOptions dual;
    dual.uid = "0A0B0C0D";
    dual.vendorCommands = false;
    PcscFixtureOptions ultralight;
    ultralight.card = "ultralight";
    return {
        {"Classic1K", classic, kClassicLogin,
         {"< 3A 51 7C 92 90 00", "< 90 00", "< 90 00", "< 3A 51 7C 92 85 08 04 00 54 4C 56 53 49 4D 30 31"}},
        {"DualWithItsOwnUidAndNoVendorSet", dual,
         "FF CA 00 00 00\nFF 82 00 00 06 FF FF FF FF FF FF\nFF 88 00 03 60 00\nFF B0 00 00 10\nFF 00 48 00 00\n"
         "00 A4 04 00 09 F0 54 45 4C 56 4F 52 49 4E 00\n",
         {"< 0A 0B 0C 0D 90 00", "< 90 00", "< 90 00", "< 0A 0B 0C 0D 00 28 04 00 54 4C 56 53 49 4D 30 31",
          "< 6D 00", "< 6F 0B 84 09 F0 54 45 4C 56 4F 52 49 4E 90 00"}},
        {"Ultralight", ultralight, "FF CA 00 00 00\nFF B0 00 00 10\nFF 86 00 00 05 01 00 04 60 00\n",
         {"< 04 2F 6A 81 C5 3D 90 90 00", "< 04 2F 6A C9 81 C5 3D 90 E9 48 00 00 00 00 00 00", "< 69 84"}},
    };
}

class ThroughPcscd : public ::testing::TestWithParam<ScriptorCase> {};

TEST_P(ThroughPcscd, ScriptorSeesTheCard) {
    const ScriptorCase& c = GetParam();
    PcscFixture fixture;
    ASSERT_TRUE(fixture.Start(c.options)) << fixture.Error();
    const pid_t pcscd = fixture.PcscdPid();
    const pid_t vreader = fixture.VirtualReaderPid();
    const std::string socket = fixture.SocketPath();
    ASSERT_TRUE(Alive(pcscd) && Alive(vreader));

    const std::string output = RunScriptor(fixture.ReaderName(), c.commands);
    size_t at = 0;
    for (const char* line : c.expected) {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << line << "\n" << output;
        at = found + 1;
    }

    fixture.Stop();
    EXPECT_FALSE(Alive(pcscd));
    EXPECT_FALSE(Alive(vreader));
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_TRUE(Children().empty());
}

INSTANTIATE_TEST_SUITE_P(Cards, ThroughPcscd, ::testing::ValuesIn(ScriptorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The ATR and UID of the card in the fixture's reader, through PC/SC itself.
struct CardSeen {
    LONG status = SCARD_F_UNKNOWN_ERROR;
    std::vector<uint8_t> atr;
    std::vector<uint8_t> uid;
};

CardSeen ConnectAndAskUid(const std::string& reader) {
    CardSeen seen;
    SCARDCONTEXT context = 0;
    seen.status = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    if (seen.status != SCARD_S_SUCCESS) {
        return seen;
    }
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    seen.status = SCardConnect(context, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                               &card, &protocol);
    if (seen.status == SCARD_S_SUCCESS) {
        std::array<BYTE, MAX_ATR_SIZE> atr{};
        DWORD atrLength = atr.size();
        DWORD state = 0;
        SCardStatus(card, nullptr, nullptr, &state, &protocol, atr.data(), &atrLength);
        seen.atr.assign(atr.begin(), atr.begin() + atrLength);
        const BYTE getUid[] = {0xFF, 0xCA, 0x00, 0x00, 0x00};
        std::array<BYTE, 258> response{};
        DWORD length = response.size();
        seen.status = SCardTransmit(card, protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1, getUid,
                                    sizeof getUid, nullptr, response.data(), &length);
        seen.uid.assign(response.begin(), response.begin() + length);
        SCardDisconnect(card, SCARD_LEAVE_CARD);
    }
    SCardReleaseContext(context);
    return seen;
}

using pcsc_support::ListeningOn;

// The network interfaces of pid's namespace.
std::vector<std::string> Interfaces(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/net/dev");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (const size_t colon = line.find(':'); colon != std::string::npos) {
            std::istringstream name(line.substr(0, colon));
            names.emplace_back();
            name >> names.back();
        }
    }
    return names;
}

// vpcd listens on every interface: only on a loopback of pcscd's own, where
// no other host can plug a card into the slot under test.
TEST(PcscFixture, VpcdIsReachableOnlyFromPcscdsOwnLoopback) {
    PcscFixture fixture;
    ASSERT_TRUE(fixture.Start()) << fixture.Error();
    EXPECT_FALSE(ListeningOn(fixture.PcscdPid(), fixture.Port()).empty()) << "vpcd, in pcscd's namespace";
    EXPECT_EQ(Interfaces(fixture.PcscdPid()), std::vector<std::string>{"lo"});
    EXPECT_EQ(ListeningOn(getpid(), fixture.Port()), std::vector<std::string>{}) << "this host's own network";
    EXPECT_EQ(ListeningOn(getpid(), fixture.Port() + 1), std::vector<std::string>{});
}

TEST(PcscFixture, FaultsReachPcscdAndRecover) {
    PcscFixture fixture;
    ASSERT_TRUE(fixture.Start()) << fixture.Error();
    const std::vector<uint8_t> dualAtr{0x3B, 0x88, 0x80, 0x01, 'T', 'E', 'L', 'V', 'O', 'R', 'I', 'N', 0x00};
    std::vector<uint8_t> expectedAtr = dualAtr;
    uint8_t tck = 0;
    for (size_t i = 1; i + 1 < expectedAtr.size(); ++i) {
        tck ^= expectedAtr[i];
    }
    expectedAtr.back() = tck;
    const std::vector<uint8_t> dualUid{0x5C, 0x73, 0x9E, 0xB4, 0x90, 0x00};

    CardSeen seen = ConnectAndAskUid(fixture.ReaderName());
    ASSERT_EQ(seen.status, SCARD_S_SUCCESS) << pcsc_stringify_error(seen.status);
    EXPECT_EQ(seen.atr, expectedAtr);
    EXPECT_EQ(seen.uid, dualUid);

    PcscFixture another;  // the client socket is one per process
    EXPECT_FALSE(another.Start());
    EXPECT_NE(another.Error().find("another PcscFixture is running in this process"), std::string::npos)
        << another.Error();
    EXPECT_EQ(ConnectAndAskUid(fixture.ReaderName()).uid, dualUid) << "the first one is untouched";

    const pid_t first = fixture.VirtualReaderPid();
    ASSERT_TRUE(fixture.KillVirtualReader()) << fixture.Error();
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(ConnectAndAskUid(fixture.ReaderName()).status, SCARD_E_NO_SMARTCARD);
    ASSERT_TRUE(fixture.RestartVirtualReader()) << fixture.Error();
    EXPECT_EQ(ConnectAndAskUid(fixture.ReaderName()).uid, dualUid);

    const pid_t firstPcscd = fixture.PcscdPid();
    const pid_t second = fixture.VirtualReaderPid();
    ASSERT_TRUE(fixture.StopPcscd()) << fixture.Error();
    EXPECT_FALSE(Alive(firstPcscd));
    EXPECT_FALSE(Alive(second)) << "the virtual reader ends with vpcd's connection";
    EXPECT_EQ(ConnectAndAskUid(fixture.ReaderName()).status, SCARD_E_NO_SERVICE);
    ASSERT_TRUE(fixture.StartPcscd()) << fixture.Error();
    seen = ConnectAndAskUid(fixture.ReaderName());
    EXPECT_EQ(seen.status, SCARD_S_SUCCESS) << pcsc_stringify_error(seen.status);
    EXPECT_EQ(seen.uid, dualUid);

    fixture.Stop();
    EXPECT_TRUE(Children().empty());
}

// Every way of failing says why and leaves nothing running.
TEST(PcscFixture, FailsWithTheReason) {
    struct Case {
        const char* name;
        PcscFixtureOptions options;
        const char* reason;
    };
    PcscFixtureOptions noPcscd;
    noPcscd.pcscdPath = "/nonexistent/pcscd";
    PcscFixtureOptions noDriver;
    noDriver.vpcdDriverPath = "/nonexistent/libifdvpcd.so";
    PcscFixtureOptions readerDies;
    readerDies.vreaderPath = "/bin/false";
    PcscFixtureOptions pcscdDies;
    pcscdDies.pcscdPath = "/bin/false";
    PcscFixtureOptions noCard;
    noCard.vreaderPath = TELVORIN_SILENT_READER_PATH;  // runs, never connects
    noCard.timeout = std::chrono::milliseconds(800);
    const Case cases[] = {
        {"pcscd missing", noPcscd, "pcscd (Debian package pcscd) not found at /nonexistent/pcscd"},
        {"vpcd missing", noDriver, "vpcd driver (Debian package vsmartcard-vpcd) not found"},
        {"virtual reader exits", readerDies, "telvorin-vreader exited with status 1"},
        {"pcscd exits", pcscdDies, "pcscd could not start: it exited with status 1"},
        {"no card in time", noCard, "the card did not appear in 'Telvorin Virtual PCD 00 00' within 800 ms"},
    };
    const char* before = std::getenv("PCSCLITE_CSOCK_NAME");
    const std::string socketBefore = before != nullptr ? before : "(unset)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcscFixture fixture;
        EXPECT_FALSE(fixture.Start(c.options));
        EXPECT_NE(fixture.Error().find(c.reason), std::string::npos) << fixture.Error();
        EXPECT_TRUE(Children().empty());
        const char* after = std::getenv("PCSCLITE_CSOCK_NAME");
        EXPECT_EQ(after != nullptr ? after : "(unset)", socketBefore) << "the client socket setting is restored";
    }
}

}  // namespace
