// SPDX-License-Identifier: Apache-2.0
#include "testbed/pcsc_fixture.h"

#include "vreader/engine/reader_profile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace pcsc_support {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kSocketVariable = "PCSCLITE_CSOCK_NAME";
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kTermGrace = std::chrono::seconds(2);  // SIGTERM, then SIGKILL
// vpcd's own default: in pcscd's private network namespace nothing else
// holds it, and every fixture has a namespace of its own.
constexpr uint16_t kVpcdPort = 35963;

// PCSCLITE_CSOCK_NAME is one setting for the whole process.
std::atomic<bool> gFixtureRunning{false};

std::string OrDefault(const std::string& value, const char* builtIn) { return value.empty() ? builtIn : value; }

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

bool Listening(pid_t pid, uint16_t port) { return !ListeningOn(pid, port).empty(); }

std::string Tail(const std::string& path, size_t bytes = 1200) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text;
}

std::string Describe(int status) {
    if (WIFEXITED(status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
    }
    return "stopped";
}

// The child's wait status once it has ended; nothing while it runs.
std::optional<int> Ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid ? std::optional<int>(status) : std::nullopt;
}

// Starts argv with stdin from /dev/null and stdout and stderr appended to log.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The child starts with no signal blocked, whatever this process blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

std::string PcscError(LONG rc) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(rc));
    return std::string(pcsc_stringify_error(rc)) + " (" + text + ")";
}

}  // namespace

PcscFixture::~PcscFixture() { Stop(); }

std::vector<std::string> PcscFixture::ReaderNames() const {
    std::vector<std::string> names;
    for (const auto& name : friendlyNames_) {
        names.push_back(name + " 00 00");
        names.push_back(name + " 00 01");
    }
    return names;
}

bool PcscFixture::Fail(std::string message) {
    error_ = std::move(message);
    Stop();
    return false;
}

std::string PcscFixture::Logs() const {
    return "\n--- pcscd log ---\n" + Tail(workDir_ + "/pcscd.log") + "\n--- telvorin-vreader log ---\n" +
           Tail(workDir_ + "/vreader.log");
}

bool PcscFixture::Start(const PcscFixtureOptions& options) {
    Stop();
    error_.clear();
    options_ = options;
    options_.vreaderPath = OrDefault(options.vreaderPath, TELVORIN_VREADER_PATH);
    options_.pcscdPath = OrDefault(options.pcscdPath, TELVORIN_PCSCD_PATH);
    options_.unsharePath = OrDefault(options.unsharePath, TELVORIN_UNSHARE_PATH);
    options_.vpcdDriverPath = OrDefault(options.vpcdDriverPath, TELVORIN_VPCD_DRIVER_PATH);
    options_.nsenterPath = OrDefault(options.nsenterPath, TELVORIN_NSENTER_PATH);
    options_.ipPath = OrDefault(options.ipPath, TELVORIN_IP_PATH);

    const struct {
        const std::string& path;
        int mode;
        const char* what;
    } needed[] = {
        {options_.pcscdPath, X_OK, "pcscd (Debian package pcscd)"},
        {options_.unsharePath, X_OK, "unshare (Debian package util-linux)"},
        {options_.nsenterPath, X_OK, "nsenter (Debian package util-linux)"},
        {options_.ipPath, X_OK, "ip (Debian package iproute2)"},
        {options_.vpcdDriverPath, R_OK, "the vpcd driver (Debian package vsmartcard-vpcd)"},
        {options_.vreaderPath, X_OK, "telvorin-vreader (build it first)"},
    };
    for (const auto& n : needed) {
        if (access(n.path.c_str(), n.mode) != 0) {
            return Fail(std::string("cannot run the PC/SC fixture: ") + n.what + " not found at " + n.path);
        }
    }
    if (gFixtureRunning.exchange(true)) {
        error_ = "another PcscFixture is running in this process (the PC/SC client socket is process-wide)";
        return false;
    }
    ownsEnvironment_ = true;

    const fs::path tmp = fs::temp_directory_path();
    std::string work = (tmp / "telvorin-pcsc.XXXXXX").string();
    if (mkdtemp(work.data()) == nullptr) {
        return Fail("cannot create a directory in " + tmp.string() + ": " + std::strerror(errno));
    }
    workDir_ = work;
    // The client library keeps the first socket path it reads for the rest
    // of the process, so every fixture of this process uses the same one:
    // a name made once per process, the folder made again by each Start.
    static std::string processRunDir;
    if (processRunDir.empty()) {
        std::string name = (tmp / "telvorin-pcscd.XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            return Fail("cannot create a directory in " + tmp.string() + ": " + std::strerror(errno));
        }
        processRunDir = name;
    } else if (mkdir(processRunDir.c_str(), 0700) != 0) {
        return Fail("cannot create " + processRunDir + ": " + std::strerror(errno));
    }
    runDir_ = processRunDir;
    if (mkdir((workDir_ + "/conf").c_str(), 0700) != 0) {
        return Fail("cannot create the fixture's directories in " + tmp.string() + ": " + std::strerror(errno));
    }

    const auto profile = vreader::FindProfile(options_.profile);
    if (!profile) {
        return Fail("no reader profile '" + options_.profile + "'");
    }
    friendlyNames_ = profile->readers;
    if (profile->name == vreader::DefaultProfile().name) {
        friendlyNames_[0] = options_.friendlyName;
    }
    ports_.clear();
    std::ofstream conf(workDir_ + "/conf/vpcd");
    for (size_t i = 0; i < friendlyNames_.size(); ++i) {
        // pcscd's network namespace holds nothing else: each entry takes the
        // next pair of ports (vpcd listens on one per slot).
        const auto port = static_cast<uint16_t>(kVpcdPort + 2 * i);
        ports_.push_back(port);
        // vpcd keeps its slots in one table per loaded driver, indexed by
        // slot only: a second reader needs a driver of its own, which a copy
        // under another path is (pcscd shares a driver by its path).
        std::string driver = options_.vpcdDriverPath;
        if (i > 0) {
            driver = workDir_ + "/vpcd-reader" + std::to_string(i) + ".so";
            std::error_code error;
            fs::copy_file(options_.vpcdDriverPath, driver, error);
            if (error) {
                return Fail("cannot copy the vpcd driver for a second reader: " + error.message());
            }
        }
        conf << "FRIENDLYNAME \"" << friendlyNames_[i] << "\"\n"
             << "DEVICENAME /dev/null:" << port << "\n"
             << "LIBPATH " << driver << "\n"
             << "CHANNELID " << port << "\n\n";
    }
    port_ = ports_.front();
    conf.close();
    if (!conf) {
        return Fail("cannot write the vpcd configuration in " + workDir_);
    }

    if (const char* previous = std::getenv(kSocketVariable)) {
        hadSocketVariable_ = true;
        previousSocketVariable_ = previous;
    }
    setenv(kSocketVariable, SocketPath().c_str(), 1);
    return LaunchPcscd() && LaunchVirtualReader() && WaitForCard(options_.card != "none");
}

// pcscd always binds /run/pcscd/pcscd.comm: in a mount namespace of its own
// that is runDir_, bind-mounted there. vpcd listens on every interface, so
// pcscd runs in a network namespace of its own too, whose only interface is
// its loopback: no other host can reach the slot, and the virtual reader
// joins that namespace to connect.
bool PcscFixture::LaunchPcscd() {
    const std::string script = Quoted(options_.ipPath) + " link set lo up && mkdir -p /run/pcscd && mount --bind " +
                               Quoted(runDir_) + " /run/pcscd && exec " + Quoted(options_.pcscdPath) +
                               " --foreground --config " + Quoted(workDir_ + "/conf");
    std::string error;
    pcscd_ = Spawn({options_.unsharePath, "--mount", "--net", "--propagation", "private", "/bin/sh", "-c", script},
                   workDir_ + "/pcscd.log", error);
    if (pcscd_ < 0) {
        return Fail(error);
    }
    const auto deadline = Clock::now() + options_.timeout;
    const auto allListening = [this] {
        return std::all_of(ports_.begin(), ports_.end(), [this](uint16_t port) { return Listening(pcscd_, port); });
    };
    while (!(fs::exists(SocketPath()) && allListening())) {
        if (const auto status = Ended(pcscd_)) {
            pcscd_ = -1;
            const std::string log = Tail(workDir_ + "/pcscd.log");
            const bool permission = log.find("unshare") != std::string::npos || log.find("mount") != std::string::npos;
            return Fail(std::string(permission ? "no permission to make a mount namespace for pcscd (tests need "
                                                 "root or CAP_SYS_ADMIN): "
                                               : "pcscd could not start: ") +
                        "it " + Describe(*status) + Logs());
        }
        if (Clock::now() > deadline) {
            return Fail("pcscd was not ready within " + std::to_string(options_.timeout.count()) +
                        " ms (socket " + SocketPath() + (fs::exists(SocketPath()) ? " present" : " missing") +
                        ", vpcd port " + std::to_string(port_) +
                        (Listening(pcscd_, port_) ? " listening" : " not listening") +
                        ")" + Logs());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

bool PcscFixture::LaunchVirtualReader() {
    if (pcscd_ <= 0) {
        return Fail("the virtual reader needs pcscd's network namespace, and pcscd is not running");
    }
    // nsenter joins pcscd's network namespace and executes the program: the
    // PID stays the virtual reader's.
    std::vector<std::string> args{options_.nsenterPath,
                                  "--net=/proc/" + std::to_string(pcscd_) + "/ns/net",
                                  "--",
                                  options_.vreaderPath, "--card",       options_.card, "--host",
                                  "127.0.0.1",          "--port",       std::to_string(port_),
                                  "--latency-ms",       std::to_string(options_.latencyMs)};
    if (!options_.uid.empty()) {
        args.insert(args.end(), {"--uid", options_.uid});
    }
    if (!options_.vendorCommands) {
        args.push_back("--no-vendor");
    }
    if (options_.profile != vreader::DefaultProfile().name) {
        args.insert(args.end(), {"--profile", options_.profile});
    }
    if (options_.hostileAfter >= 0) {
        args.insert(args.end(), {"--hostile-after", std::to_string(options_.hostileAfter)});
    }
    if (options_.leaveAfterFrames >= 0) {
        args.insert(args.end(), {"--leave-after-frames", std::to_string(options_.leaveAfterFrames)});
    }
    std::string error;
    vreader_ = Spawn(args, workDir_ + "/vreader.log", error);
    return vreader_ > 0 || Fail(error);
}

bool PcscFixture::WaitForCard(bool present) {
    const auto deadline = Clock::now() + options_.timeout;
    const std::string reader = ReaderName();
    SCARDCONTEXT context = 0;
    bool established = false;
    std::string last = "no answer yet";
    SCARD_READERSTATE state{};
    state.szReader = reader.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    bool done = false;
    std::string failure;
    while (!done && failure.empty()) {
        if (const auto status = pcscd_ > 0 ? Ended(pcscd_) : std::nullopt) {
            pcscd_ = -1;
            failure = "pcscd " + Describe(*status);
        } else if (const auto vstatus = present && vreader_ > 0 ? Ended(vreader_) : std::nullopt) {
            vreader_ = -1;
            failure = "telvorin-vreader " + Describe(*vstatus);
        } else if (Clock::now() > deadline) {
            failure = std::string("the card did not ") + (present ? "appear in" : "leave") + " '" + reader +
                      "' within " + std::to_string(options_.timeout.count()) + " ms (last PC/SC answer: " + last +
                      ")";
        } else if (!established) {
            const LONG rc = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
            established = rc == SCARD_S_SUCCESS;
            if (!established) {
                last = "SCardEstablishContext: " + PcscError(rc);
                std::this_thread::sleep_for(kPollInterval);
            }
        } else {
            const DWORD wait = state.dwCurrentState == SCARD_STATE_UNAWARE ? 0 : 100;
            const LONG rc = SCardGetStatusChange(context, wait, &state, 1);
            if (rc == SCARD_S_SUCCESS) {
                state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
                // Absent: the reader is there and empty (not merely unknown yet).
                done = present ? (state.dwEventState & SCARD_STATE_PRESENT) != 0
                               : (state.dwEventState & SCARD_STATE_EMPTY) != 0;
                last = (state.dwEventState & SCARD_STATE_PRESENT) ? "card present" : "card absent";
            } else if (rc != SCARD_E_TIMEOUT) {
                last = "SCardGetStatusChange: " + PcscError(rc);
                state.dwCurrentState = SCARD_STATE_UNAWARE;
                std::this_thread::sleep_for(kPollInterval);
            }
        }
    }
    if (established) {
        SCardReleaseContext(context);
    }
    return done || Fail(failure + Logs());
}

void PcscFixture::StopChild(pid_t& pid, const char* name) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + kTermGrace;
    while (!Ended(pid)) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "PcscFixture: %s (PID %d) ignored SIGTERM; killing it\n", name, static_cast<int>(pid));
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    pid = -1;
}

void PcscFixture::Stop() {
    StopChild(vreader_, "telvorin-vreader");
    StopChild(pcscd_, "pcscd");
    std::error_code ignored;
    if (!workDir_.empty()) {
        fs::remove_all(workDir_, ignored);
        workDir_.clear();
    }
    if (!runDir_.empty()) {
        fs::remove_all(runDir_, ignored);
        runDir_.clear();
    }
    if (ownsEnvironment_) {
        if (hadSocketVariable_) {
            setenv(kSocketVariable, previousSocketVariable_.c_str(), 1);
        } else {
            unsetenv(kSocketVariable);
        }
        hadSocketVariable_ = false;
        ownsEnvironment_ = false;
        gFixtureRunning = false;
    }
}

bool PcscFixture::KillVirtualReader() {
    if (vreader_ <= 0) {
        return Fail("KillVirtualReader: the virtual reader is not running");
    }
    kill(vreader_, SIGKILL);
    waitpid(vreader_, nullptr, 0);
    vreader_ = -1;
    return WaitForCard(false);
}

bool PcscFixture::RestartVirtualReader() {
    if (!Running()) {
        return Fail("RestartVirtualReader: the fixture is not running");
    }
    StopChild(vreader_, "telvorin-vreader");
    return LaunchVirtualReader() && WaitForCard(true);
}

bool PcscFixture::StopPcscd() {
    if (!Running()) {
        return Fail("StopPcscd: pcscd is not running");
    }
    StopChild(pcscd_, "pcscd");
    // vpcd closed the connection: the virtual reader ends by itself.
    const auto deadline = Clock::now() + kTermGrace;
    bool ended = vreader_ <= 0;
    while (!ended && Clock::now() < deadline) {
        ended = Ended(vreader_).has_value();
        if (!ended) {
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    if (!ended) {
        const std::string logs = Logs();
        StopChild(vreader_, "telvorin-vreader");
        return Fail("the virtual reader did not end when pcscd stopped" + logs);
    }
    vreader_ = -1;
    return true;
}

bool PcscFixture::StartPcscd() {
    if (workDir_.empty()) {
        return Fail("StartPcscd: the fixture was never started");
    }
    if (Running()) {
        return Fail("StartPcscd: pcscd is already running");
    }
    return LaunchPcscd() && LaunchVirtualReader() && WaitForCard(true);
}

std::vector<std::string> ListeningOn(pid_t pid, uint16_t port) {
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, ":%04X", port);
    std::vector<std::string> found;
    const std::string net = "/proc/" + std::to_string(pid) + "/net/";
    for (const std::string& table : {net + "tcp", net + "tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.ends_with(portHex)) {
                found.push_back(local);
            }
        }
    }
    return found;
}

}  // namespace pcsc_support
