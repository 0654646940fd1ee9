// SPDX-License-Identifier: Apache-2.0
#include "tests/nfc/virtual_pn532.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace nfc_test {

namespace {

// The wiring's shell: starts the virtual reader, prints its PID and the
// connection string the library is given, then keeps it until its standard
// input ends (this process closed its end, or died), when the wiring's exit
// stops the reader and removes its folder.
constexpr const char* kWiringShell =
    ". \"$1\" || exit 2\n"
    "wiring_program=$2\n"
    "wiring_card=$3\n"
    "shift 3\n"
    "telvorin_virtual_start nfc \"$wiring_program\" \"$wiring_card\" \"$@\" || exit 1\n"
    "echo \"$telvorin_virtual_reader_pid $BRISKOLT_NFC_DEVICE\"\n"
    "exec >/dev/null\n"
    "telvorin_virtual_run cat\n";

// A file with no name in the temporary folder: nothing is left behind even
// when the test dies.
int AnonymousFile() {
    return open(std::filesystem::temp_directory_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    for (off_t at = 0; (n = pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

VirtualPn532::VirtualPn532(const std::string& card, const std::vector<std::string>& options) {
    const int log = AnonymousFile();
    if (log < 0) {
        throw std::runtime_error("cannot make a temporary file");
    }
    std::vector<std::string> args{"/bin/sh", "-c", kWiringShell, "virtual_pn532", TELVORIN_VIRTUAL_WIRING,
                                  TELVORIN_VREADER, card};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Both pipes close on exec here, so that no other child of this process
    // holds the shell's input open.
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        close(log);
        throw std::runtime_error("cannot make a pipe to the wiring's shell");
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        close(log);
        throw std::runtime_error("cannot make a pipe from the wiring's shell");
    }
    shellPid_ = fork();
    if (shellPid_ == 0) {  // between fork and exec only system calls
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    keepAlive_ = input[1];
    if (shellPid_ < 0) {
        close(output[0]);
        close(log);
        Stop();
        throw std::runtime_error("cannot start /bin/sh for the wiring");
    }
    // One line once the pty is there; end of file when the wiring failed
    // (the wiring bounds its own wait).
    std::string line;
    char c = 0;
    while (read(output[0], &c, 1) == 1 && c != '\n') {
        line.push_back(c);
    }
    close(output[0]);
    std::istringstream fields(line);
    fields >> readerPid_ >> connstring_;
    if (readerPid_ <= 0 || connstring_.empty()) {
        readerPid_ = -1;
        Stop();
        const std::string why = ReadAll(log);
        close(log);
        throw std::runtime_error("the virtual reader did not come up: " + why);
    }
    close(log);
    setenv("LIBNFC_AUTO_SCAN", "false", 1);
    setenv("LIBNFC_DEVICE", connstring_.c_str(), 1);
    setenv("BRISKOLT_NFC_DEVICE", connstring_.c_str(), 1);
}

VirtualPn532::~VirtualPn532() {
    Thaw();
    Stop();
}

void VirtualPn532::Stop() {
    if (keepAlive_ >= 0) {
        close(keepAlive_);
        keepAlive_ = -1;
    }
    if (shellPid_ > 0) {
        int status = 0;
        waitpid(shellPid_, &status, 0);
        shellPid_ = -1;
    }
    readerPid_ = -1;
}

void VirtualPn532::Kill() {
    if (readerPid_ > 0) {
        kill(readerPid_, SIGKILL);
    }
}

void VirtualPn532::Freeze() {
    if (readerPid_ > 0) {
        kill(readerPid_, SIGSTOP);
    }
}

void VirtualPn532::Thaw() {
    if (readerPid_ > 0) {
        kill(readerPid_, SIGCONT);
    }
}

}  // namespace nfc_test
