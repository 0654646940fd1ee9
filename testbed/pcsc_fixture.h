// SPDX-License-Identifier: Apache-2.0
// A private pcscd with the virtual reader in it, for tests and benchmarks that
// talk PC/SC through a real pcscd (no test framework here).
//
// Start() picks a free port and a directory of its own, starts pcscd in
// mount and network namespaces of its own (its socket in that directory, so
// a system pcscd is left alone; vpcd's port on a loopback no other host
// reaches, the virtual reader joining that namespace), points this process's PC/SC clients at it
// (PCSCLITE_CSOCK_NAME), starts telvorin-vreader, and waits until pcscd
// shows the card in ReaderName(). Stop(), also run by the destructor, ends
// the virtual reader and then pcscd, by PID, and removes the directory.
// Every failure leaves nothing running and Error() says why.
//
// One fixture runs at a time in a process (the client socket is a
// process-wide setting); separate test processes run side by side.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pcsc_support {

struct PcscFixtureOptions {
    std::string card = "dual";  // a kind of the card registry (card/card_kinds.txt); none: an empty reader
    std::string uid;            // hex, 4 or 7 bytes; empty: the card's own
    bool vendorCommands = true;
    // The reader the virtual reader plays (telvorin-vreader --profile): its
    // readers' names go to pcscd's configuration, one vpcd entry each, the
    // contactless one first (the others stay empty).
    std::string profile = "vendor";
    int latencyMs = 0;
    int hostileAfter = -1;  // >= 0: the reader's hostile mode after that many honest answers
    int leaveAfterFrames = -1;  // >= 0: the card leaves the field after that many frames (--leave-after-frames)
    std::string friendlyName = "Telvorin Virtual PCD";  // the vendor profile's reader name
    // Bound of every wait: pcscd ready, the card present or gone.
    std::chrono::milliseconds timeout{5000};
    // Empty: the paths this build was configured with.
    std::string vreaderPath;
    std::string pcscdPath;
    std::string unsharePath;
    std::string vpcdDriverPath;
    std::string nsenterPath;
    std::string ipPath;
};

class PcscFixture {
public:
    PcscFixture() = default;
    ~PcscFixture();
    PcscFixture(const PcscFixture&) = delete;
    PcscFixture& operator=(const PcscFixture&) = delete;

    // True when the card is present in ReaderName() (for card "none": the
    // reader is there, empty); false with Error().
    bool Start(const PcscFixtureOptions& options = {});
    // Stops the virtual reader, then pcscd; restores PCSCLITE_CSOCK_NAME.
    // Clients should have released their contexts first.
    void Stop();

    const std::string& Error() const { return error_; }
    // "<name> 00 00", the slot the virtual reader serves.
    std::string ReaderName() const { return friendlyNames_.empty() ? std::string() : friendlyNames_[0] + " 00 00"; }
    // Every reader pcscd lists, in its order: vpcd gives each entry two
    // slots ("<name> 00 00" and "<name> 00 01"), and pcscd numbers each
    // name from 00.
    std::vector<std::string> ReaderNames() const;
    std::string SocketPath() const { return runDir_ + "/pcscd.comm"; }
    uint16_t Port() const { return port_; }  // in pcscd's network namespace
    pid_t PcscdPid() const { return pcscd_; }
    pid_t VirtualReaderPid() const { return vreader_; }
    bool Running() const { return pcscd_ > 0; }

    // Fault injection. Each waits (bounded) until pcscd has seen the change.
    // The card vanishes: the virtual reader gets SIGKILL.
    bool KillVirtualReader();
    // A fresh virtual reader (a factory-fresh card) in the same slot.
    bool RestartVirtualReader();
    // pcscd stops (SIGTERM); the virtual reader ends with it.
    bool StopPcscd();
    // pcscd again with the same configuration and socket, then the virtual reader.
    bool StartPcscd();

private:
    bool Fail(std::string message);
    bool LaunchPcscd();
    bool LaunchVirtualReader();
    bool WaitForCard(bool present);
    void StopChild(pid_t& pid, const char* name);
    std::string Logs() const;

    PcscFixtureOptions options_;
    std::string error_;
    std::string workDir_;  // configuration and logs
    std::string runDir_;   // what pcscd sees as /run/pcscd
    uint16_t port_ = 0;
    std::vector<std::string> friendlyNames_;
    std::vector<uint16_t> ports_;  // one vpcd entry per name; port_ is the first
    pid_t pcscd_ = -1;
    pid_t vreader_ = -1;
    bool ownsEnvironment_ = false;
    bool hadSocketVariable_ = false;
    std::string previousSocketVariable_;
};

// The local addresses of the sockets listening on TCP port in pid's network
// namespace, as /proc shows them (hex address:port): read from /proc, since
// a test connection would look like a card to vpcd.
std::vector<std::string> ListeningOn(pid_t pid, uint16_t port);

}  // namespace pcsc_support
