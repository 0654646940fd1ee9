// SPDX-License-Identifier: Apache-2.0
// A virtual reader's PN532 on its own pseudo-terminal, for one test, started
// the one way a client starts the virtual reader: the --virtual wiring
// (vreader/virtual_reader.sh) runs telvorin-vreader --pty with the card,
// waits for its pty and stops it when the wiring's shell ends. Each instance
// has its own pty, so no two clients ever share one.
//
// The constructor also sets, in this process, the variables the wiring
// exports for a client: LIBNFC_AUTO_SCAN=false (libnfc must not pick up a
// real reader on the machine), LIBNFC_DEVICE and BRISKOLT_NFC_DEVICE (this
// pty's connection string), for libnfc's tools and the library.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace nfc_test {

class VirtualPn532 {
public:
    // card: a kind of the registry (classic1k, dual, desfire-ev1-4k, none...). Throws
    // std::runtime_error, with the reason, when it does not come up.
    // options: more of the program's options (--uid, --seed).
    explicit VirtualPn532(const std::string& card, const std::vector<std::string>& options = {});
    ~VirtualPn532();
    VirtualPn532(const VirtualPn532&) = delete;
    VirtualPn532& operator=(const VirtualPn532&) = delete;

    const std::string& Connstring() const { return connstring_; }
    // The virtual reader's own PID (the wiring's shell is its parent).
    pid_t Pid() const { return readerPid_; }

    // The reader dies at once (SIGKILL): its pty goes away mid-conversation.
    void Kill();
    // The reader stops answering but keeps its pty open (SIGSTOP), and
    // answers again (SIGCONT).
    void Freeze();
    void Thaw();

private:
    // Ends the wiring's shell, which stops the reader; waits for it.
    void Stop();

    std::string connstring_;
    pid_t shellPid_ = -1;
    pid_t readerPid_ = -1;
    int keepAlive_ = -1;  // the shell's standard input: it ends when this closes
};

}  // namespace nfc_test
