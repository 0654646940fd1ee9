// telvorin-vreader-pty: the virtual reader's PN532 on a pseudo-terminal, for
// libnfc's pn532_uart driver, with one simulated card.
//
//   telvorin-vreader-pty [--card KIND] [--pty[=FILE]]
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "card_factory.h"
#include "pty_front_end.h"

namespace {

int StopSignalDescriptor() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    return signalfd(-1, &stop, SFD_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
    sim::CardKind kind = sim::CardKind::Dual;
    std::string pathFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--card" && i + 1 < argc) {
            const auto parsed = sim::ParseCardKind(argv[++i]);
            if (!parsed) {
                std::fprintf(stderr, "telvorin-vreader-pty: unknown card '%s'\n", argv[i]);
                return 2;
            }
            kind = *parsed;
        } else if (arg == "--pty") {
        } else if (arg.rfind("--pty=", 0) == 0) {
            pathFile = arg.substr(6);
        } else {
            std::fprintf(stderr,
                         "Usage: telvorin-vreader-pty [--card classic1k|classic4k|ultralight|dual|none] [--pty[=FILE]]\n");
            return 2;
        }
    }
    auto card = sim::MakeCard(kind);
    vreader::Pn53xEngine engine(card.get());
    const int stopFd = StopSignalDescriptor();
    const int status = vreader::RunPtyFrontEnd(engine, pathFile, stopFd);
    close(stopFd);
    return status;
}
