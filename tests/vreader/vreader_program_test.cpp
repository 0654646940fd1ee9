// SPDX-License-Identifier: Apache-2.0
// telvorin-vreader as a program: its options, and its side of the vpcd
// protocol against a stand-in for vpcd (a listening socket in the test),
// which sends each message as vpcd does: the length, then the payload, in
// two writes. Also how it ends: SIGTERM, vpcd closing, nobody listening.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tests/vreader/engine_test_support.h"
#include "vreader/vreader_options.h"

extern char** environ;

namespace vreader::test {
namespace {

TEST(VreaderOptions, ParsesOrSaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"--card", "ULTRALIGHT", "--uid", "04a1b2c3d4e5f6", "--host", "::1", "--port", "41000", "--latency-ms",
          "25", "--no-vendor", "--hostile-after", "12", "--seed", "4294967295", "--leave-after-frames", "7",
          "--version"},
         nullptr},
        {{"--card", "none"}, nullptr},  // an empty reader, on vpcd as on the pty
        {{"--card", "none", "--uid", "01020304"}, "an empty reader has no card"},
        {{"--card", "classic2k"}, "--card: unknown card 'classic2k' (choose classic1k, classic4k, ultralight"},
        {{"--uid", "0102030"}, "--uid: '0102030' is not 4, 7 or 10 bytes"},
        {{"--uid", "0102030405"}, "is not 4, 7 or 10 bytes"},
        {{"--uid", "01020G04"}, "is not 4, 7 or 10 bytes"},
        {{"--uid", "01020304050607080910"}, nullptr},
        {{"--uid", "88112233"}, "--uid: '88112233' begins a cascade level with the cascade tag 88"},
        {{"--uid", "04112288334455"}, "cascade tag 88"},  // the second level's first byte
        {{"--uid", "88112233445566"}, nullptr},          // a double-size UID's first byte may be 88
        {{"--card", "ultralight", "--uid", "01020304"}, "a card of kind ultralight cannot have a 4-byte UID"},
        {{"--seed", "4294967296"}, "--seed: '4294967296' is not a whole number"},
        {{"--seed", "-1"}, "is not a whole number"},
        {{"--port", "0"}, "--port: '0' is not a port number"},
        {{"--port", "65536"}, "not a port number"},
        {{"--latency-ms", "-1"}, "not a whole number from 0 to 10000"},
        {{"--latency-ms", "10001"}, "not a whole number"},
        {{"--latency-ms", "5ms"}, "not a whole number"},
        {{"--hostile-after", "-1"}, "--hostile-after: '-1' is not a whole number"},
        {{"--hostile-after", "many"}, "is not a whole number"},
        {{"--leave-after-frames", "-1"}, "--leave-after-frames: '-1' is not a whole number"},
        {{"--leave-after-frames", "1000001"}, "is not a whole number"},
        {{"--card", "ntag213", "--uid", "01020304"}, "a card of kind ntag213 cannot have a 4-byte UID"},
        {{"--card", "ultralight-c", "--uid", "04112233445566"}, nullptr},
        {{"--port"}, "--port needs a value"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"--profile", "part3-strict", "--card", "ultralight"}, nullptr},
        {{"--profile", "acr122"}, "--profile: 'acr122' is not one of vendor, basic, acr122u"},
        {{"--profile", "acr122u", "--no-vendor"}, "--no-vendor: only the vendor profile"},
        {{"--profile", "basic", "--pty"}, "the PN532 on a pseudo-terminal has no PC/SC profile"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseOptions(c.args);
        const auto* error = std::get_if<std::string>(&parsed);
        if (c.error == nullptr) {
            EXPECT_EQ(error, nullptr) << *error;
        } else {
            ASSERT_NE(error, nullptr) << c.error;
            EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        }
    }
    // The reader the options describe: the named profile, or the default
    // one without its vendor set.
    EXPECT_EQ(ChosenProfile(std::get<VreaderOptions>(ParseOptions({"--profile", "acr1252u"}))).name, "acr1252u");
    EXPECT_EQ(ChosenProfile(std::get<VreaderOptions>(ParseOptions({"--no-vendor"}))).name, "basic");
    EXPECT_EQ(ChosenProfile(std::get<VreaderOptions>(ParseOptions({}))).name, "vendor");
    const auto all = std::get<VreaderOptions>(ParseOptions(cases[1].args));
    EXPECT_EQ(all.card, sim::CardKind{"ultralight"});
    EXPECT_EQ(ToHex(all.uid), "04 A1 B2 C3 D4 E5 F6");
    EXPECT_EQ(all.host, "::1");
    EXPECT_EQ(all.port, 41000);
    EXPECT_EQ(all.latencyMs, 25);
    EXPECT_FALSE(all.vendorCommands);
    EXPECT_EQ(all.hostileAfter, 12);
    EXPECT_EQ(all.seed, 4294967295u);
    EXPECT_EQ(all.leaveAfterFrames, 7);
    EXPECT_TRUE(all.version);
    const auto defaults = std::get<VreaderOptions>(ParseOptions({}));
    EXPECT_EQ(defaults.card, sim::CardKind{"dual"});
    EXPECT_EQ(defaults.host, "127.0.0.1");
    EXPECT_EQ(defaults.port, 35963);
    EXPECT_TRUE(defaults.vendorCommands);
    EXPECT_LT(defaults.hostileAfter, 0) << "honest unless asked";
    EXPECT_LT(defaults.leaveAfterFrames, 0) << "the card stays unless asked";
    EXPECT_FALSE(defaults.version);
}

// A listening socket on a free port of the loopback, standing in for vpcd.
class FakeVpcd {
public:
    FakeVpcd() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~FakeVpcd() {
        CloseCard();
        close(listener_);
    }
    uint16_t Port() const { return port_; }

    bool AcceptCard() {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) {
            return false;
        }
        card_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return card_ >= 0;
    }
    void CloseCard() {
        if (card_ >= 0) {
            close(card_);
            card_ = -1;
        }
    }
    void Send(const std::vector<uint8_t>& payload) {
        const uint8_t length[2] = {static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
        ASSERT_EQ(send(card_, length, 2, MSG_NOSIGNAL), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the payload comes separately
        ASSERT_EQ(send(card_, payload.data(), payload.size(), MSG_NOSIGNAL), static_cast<ssize_t>(payload.size()));
    }
    // The next framed answer; nothing if none comes within timeoutMs.
    std::optional<std::vector<uint8_t>> Receive(int timeoutMs = 3000) {
        uint8_t length[2];
        if (!ReadExactly(length, 2, timeoutMs)) {
            return std::nullopt;
        }
        std::vector<uint8_t> payload(static_cast<size_t>(length[0] << 8 | length[1]));
        if (!ReadExactly(payload.data(), payload.size(), timeoutMs)) {
            return std::nullopt;
        }
        return payload;
    }

private:
    bool ReadExactly(uint8_t* out, size_t size, int timeoutMs) {
        size_t done = 0;
        while (done < size) {
            pollfd p{card_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1) {
                return false;
            }
            const ssize_t n = recv(card_, out + done, size - done, 0);
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int listener_ = -1;
    int card_ = -1;
    uint16_t port_ = 0;
};

struct Program {
    pid_t pid = -1;
    std::string log;

    explicit Program(const std::vector<std::string>& options)
        : log((std::filesystem::temp_directory_path() / "vreader-program-XXXXXX").string()) {
        const int logFd = mkstemp(log.data());
        EXPECT_GE(logFd, 0) << log;
        close(logFd);
        std::vector<std::string> args{TELVORIN_VREADER_PATH};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove(log);
    }
    // The exit status, if it ends within the bound.
    std::optional<int> Exit(std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Output() const {
        std::ifstream in(log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST(VreaderProgram, SpeaksVpcdAndEndsOnSigterm) {
    FakeVpcd vpcd;
    Program program({"--card", "classic1k", "--uid", "11223344", "--port", std::to_string(vpcd.Port())});
    ASSERT_TRUE(vpcd.AcceptCard()) << program.Output();

    // pcscd asks for the ATR to see whether a card is there, then powers it
    // up and asks again: only then does it hold the card, and the program
    // says so once on stdout (what scripts wait for).
    const std::string presentLine = "card present: vpcd at 127.0.0.1:" + std::to_string(vpcd.Port()) + "\n";
    vpcd.Send({0x04});
    auto answer = vpcd.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(ToHex(*answer), Normalised("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A"));
    EXPECT_EQ(program.Output(), "") << "announced before pcscd powered the card up";
    for (uint8_t control : {0x00, 0x01, 0x02, 0x03}) {
        vpcd.Send({control});  // power off, on, reset, unknown: none is answered
    }
    vpcd.Send(FromHex("FF CA 00 00 00"));
    answer = vpcd.Receive();
    ASSERT_TRUE(answer) << "an answer to a control code would have come first";
    EXPECT_EQ(ToHex(*answer), "11 22 33 44 90 00");
    EXPECT_EQ(program.Output(), "") << "an APDU is not the power-up's ATR request";
    for (int i = 0; i < 2; ++i) {
        vpcd.Send({0x04});
        ASSERT_TRUE(vpcd.Receive());
    }
    EXPECT_EQ(program.Output(), presentLine) << "once, after the first ATR after power-on";

    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.Exit(), 0) << program.Output();
}

TEST(VreaderProgram, AnEmptyReaderIsAnnouncedOnceSeenEmpty) {
    FakeVpcd vpcd;
    Program program({"--card", "none", "--port", std::to_string(vpcd.Port())});
    ASSERT_TRUE(vpcd.AcceptCard()) << program.Output();
    vpcd.Send({0x04});  // pcscd's presence check: no ATR, so it never powers up
    const auto answer = vpcd.Receive();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->empty());
    vpcd.Send({0x04});
    ASSERT_TRUE(vpcd.Receive());
    EXPECT_EQ(program.Output(), "reader empty: vpcd at 127.0.0.1:" + std::to_string(vpcd.Port()) + "\n");
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.Exit(), 0) << program.Output();
}

TEST(VreaderProgram, EndsWhenVpcdCloses) {
    FakeVpcd vpcd;
    Program program({"--port", std::to_string(vpcd.Port()), "--latency-ms", "1"});
    ASSERT_TRUE(vpcd.AcceptCard()) << program.Output();
    vpcd.Send(FromHex("FF CA 01 00 00"));
    const auto answer = vpcd.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(ToHex(*answer), "54 45 4C 56 4F 52 49 4E 90 00");
    vpcd.CloseCard();
    EXPECT_EQ(program.Exit(), 0) << program.Output();
}

TEST(VreaderProgram, ExitStatusesSayWhatWentWrong) {
    uint16_t unusedPort = 0;
    {
        FakeVpcd gone;  // a port that was free a moment ago, now closed
        unusedPort = gone.Port();
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {{"--port", std::to_string(unusedPort)}, 1, "cannot connect to vpcd at 127.0.0.1:"},
        {{"--card", "classic2k"}, 2, "--card: unknown card 'classic2k' (choose classic1k"},
        {{"--list-cards"}, 0, "classic1k\tMIFARE Classic 1K"},
        {{"--help"}, 0, "--no-vendor"},
        {{"--version"}, 0, "telvorin-vreader " TELVORIN_VERSION "\n"},
    };
    for (const Case& c : cases) {
        Program program(c.args);
        EXPECT_EQ(program.Exit(), c.status) << c.args[0];
        EXPECT_NE(program.Output().find(c.output), std::string::npos) << program.Output();
    }
}

// --help and the man page name every profile, with its line.
TEST(VreaderProgram, HelpAndManPageListEveryProfile) {
    Program program({"--help"});
    ASSERT_EQ(program.Exit(), 0);
    std::ifstream manPage(std::string(TELVORIN_SOURCE_DIR) + "/package/telvorin-vreader.1");
    ASSERT_TRUE(manPage) << "package/telvorin-vreader.1";
    const std::string man((std::istreambuf_iterator<char>(manPage)), std::istreambuf_iterator<char>());
    for (const auto& profile : ReaderProfiles()) {
        // One line: the name, spaces, the summary.
        bool listed = false;
        std::istringstream lines(program.Output());
        for (std::string line; std::getline(lines, line) && !listed;) {
            const size_t name = line.find_first_not_of(' ');
            const size_t summary = line.find_first_not_of(' ', name + profile.name.size());
            listed = name != std::string::npos &&
                     line.compare(name, profile.name.size() + 1, profile.name + " ") == 0 &&
                     summary != std::string::npos && line.substr(summary) == profile.summary;
        }
        EXPECT_TRUE(listed) << profile.name << "\n" << program.Output();
        std::string manName = profile.name;
        for (size_t at = manName.find('-'); at != std::string::npos; at = manName.find('-', at + 2)) {
            manName.replace(at, 1, "\\-");
        }
        EXPECT_NE(man.find(".B " + manName + "\n"), std::string::npos) << profile.name;
    }
}

}  // namespace
}  // namespace vreader::test
