// SPDX-License-Identifier: Apache-2.0
#include "tests/nfc/virtual_pn532.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace nfc_test {

VirtualPn532::VirtualPn532(const std::string& card, const std::vector<std::string>& options) {
    std::string pattern = (std::filesystem::temp_directory_path() / "telvorin-pn532-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    directory_ = pattern;
    const std::string pathFile = directory_ + "/pty";
    std::vector<std::string> args{TELVORIN_VREADER, "--card", card, "--pty=" + pathFile};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The reader dies with this thread, even when the test crashes: an
    // orphan would hold ctest's output pipe open. Between fork and exec only
    // system calls.
    const std::string logPath = directory_ + "/stderr";
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devNull = open("/dev/null", O_WRONLY);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devNull, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid_ < 0) {
        std::filesystem::remove_all(directory_);
        throw std::runtime_error("cannot start " + args[0]);
    }
    // It writes the file whole (by rename) once the pty is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string slave;
    while (slave.empty()) {
        std::ifstream(pathFile) >> slave;
        if (!slave.empty()) {
            break;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            std::ifstream log(logPath);
            const std::string why{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
            std::filesystem::remove_all(directory_);
            throw std::runtime_error("the virtual reader exited before its pty was ready: " + why);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Stop(SIGKILL);
            std::filesystem::remove_all(directory_);
            throw std::runtime_error("the virtual reader did not report its pty within 5 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    connstring_ = "pn532_uart:" + slave;
    setenv("LIBNFC_AUTO_SCAN", "false", 1);
    setenv("LIBNFC_DEVICE", connstring_.c_str(), 1);
    setenv("BRISKOLT_NFC_DEVICE", connstring_.c_str(), 1);
}

VirtualPn532::~VirtualPn532() {
    Thaw();
    Stop(SIGTERM);
    std::filesystem::remove_all(directory_);
}

void VirtualPn532::Stop(int signal) {
    if (pid_ > 0) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

void VirtualPn532::Kill() { Stop(SIGKILL); }

void VirtualPn532::Freeze() {
    if (pid_ > 0) {
        kill(pid_, SIGSTOP);
    }
}

void VirtualPn532::Thaw() {
    if (pid_ > 0) {
        kill(pid_, SIGCONT);
    }
}

}  // namespace nfc_test
