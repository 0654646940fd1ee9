#include "runner/virtual_reader.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace runner {

namespace {

// Beside telvorin-run: bin/ in the build tree, /usr/bin when installed.
std::string VirtualReaderProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : (self.parent_path() / "telvorin-vreader").string();
}

// The first line the program prints, within the time allowed.
bool FirstLine(int fd, pid_t pid, std::string& line, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "the virtual reader did not open its pseudo-terminal within 10 s";
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            int status = 0;
            waitpid(pid, &status, WNOHANG);
            error = "the virtual reader ended before it opened its pseudo-terminal";
            return false;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    line.erase(line.find('\n'));
    return true;
}

}  // namespace

bool VirtualReader::Start(const std::string& reader, const std::string& card, std::string& error) {
    if (reader != "nfc") {
        error = reader == "pcsc" ? "--virtual for the pcsc reader is not available in telvorin-run yet: start "
                                   "telvorin-vreader as vreader/README.md shows, or use --reader nfc"
                                 : "--virtual needs --reader nfc or --against nfc";
        return false;
    }
    const std::string program = VirtualReaderProgram();
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        error = "the virtual reader is not installed beside telvorin-run (" + program + ")";
        return false;
    }
    int out[2];
    if (pipe(out) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> arguments{program, "--pty", "--card", card};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // It ends with telvorin-run, however telvorin-run ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        error = "cannot start " + program + ": " + std::strerror(errno);
        return false;
    }
    std::string path;
    StopAtExit();
    const bool opened = FirstLine(out[0], pid_, path, error);
    close(out[0]);
    if (!opened) return false;
    // The libnfc library reads these at its first call.
    setenv("BRISKOLT_NFC_DEVICE", ("pn532_uart:" + path).c_str(), 1);
    setenv("LIBNFC_AUTO_SCAN", "false", 1);
    return true;
}

// Stopped by its PID at exit: SIGTERM, then reaped. Registered before any
// library is loaded, so it runs after the libraries' own exit handlers,
// which may still talk to the device as they close it.
namespace {
pid_t g_virtualReader = -1;
void StopVirtualReader() {
    if (g_virtualReader <= 0) return;
    kill(g_virtualReader, SIGTERM);
    waitpid(g_virtualReader, nullptr, 0);
    g_virtualReader = -1;
}
}  // namespace

void VirtualReader::StopAtExit() {
    g_virtualReader = pid_;
    std::atexit(StopVirtualReader);
}

VirtualReader::~VirtualReader() = default;

}  // namespace runner
