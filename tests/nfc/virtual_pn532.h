// SPDX-License-Identifier: Apache-2.0
// A virtual reader's PN532 on its own pseudo-terminal, for one test: the
// program telvorin-vreader-pty started with one card, stopped by its PID.
// Each instance has its own pty, so no two clients ever share one.
//
// The constructor also sets LIBNFC_AUTO_SCAN=false (libnfc must not pick up
// a real reader on the machine), LIBNFC_DEVICE and BRISKOLT_NFC_DEVICE to
// this pty's connection string, for libnfc's tools and the library.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace nfc_test {

class VirtualPn532 {
public:
    // card: a kind sim::ParseCardKind takes (classic1k, dual, desfire-ev1-4k, none...). Throws
    // std::runtime_error, with the reason, when it does not come up.
    // options: more of the program's options (--uid, --seed).
    explicit VirtualPn532(const std::string& card, const std::vector<std::string>& options = {});
    ~VirtualPn532();
    VirtualPn532(const VirtualPn532&) = delete;
    VirtualPn532& operator=(const VirtualPn532&) = delete;

    const std::string& Connstring() const { return connstring_; }
    pid_t Pid() const { return pid_; }

    // The reader dies at once (SIGKILL): its pty goes away mid-conversation.
    void Kill();
    // The reader stops answering but keeps its pty open (SIGSTOP), and
    // answers again (SIGCONT).
    void Freeze();
    void Thaw();

private:
    void Stop(int signal);

    std::string directory_;
    std::string connstring_;
    pid_t pid_ = -1;
};

}  // namespace nfc_test
