// SPDX-License-Identifier: Apache-2.0
// telvorin-vreader: a virtual contactless reader with one simulated card,
// connected to pcscd through vpcd, or a PN532 on a pseudo-terminal (--pty).
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "vreader/hostile_answers.h"
#include "vreader/pty/pty_front_end.h"
#include "vreader/engine/reader_firmware.h"
#include "vreader/vpcd_connection.h"
#include "vreader/vpcd_session.h"
#include "vreader/vreader_options.h"

namespace {

// SIGTERM and SIGINT become readable on a descriptor, so that a blocked
// receive ends at once and the program closes its connection cleanly.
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
    const auto parsed = vreader::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "telvorin-vreader: %s\n%s", error->c_str(), vreader::UsageText().c_str());
        return 2;
    }
    const auto& options = std::get<vreader::VreaderOptions>(parsed);
    if (options.help) {
        std::fputs(vreader::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.listCards) {
        std::fputs(vreader::CardListText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("telvorin-vreader " TELVORIN_VERSION);
        return 0;
    }
    auto card = sim::MakeCard(options.card, options.uid, options.seed);
    if (card && options.leaveAfterFrames >= 0) {
        card->LeaveAfterFrames(options.leaveAfterFrames);
    }
    vreader::ReaderFirmware firmware(std::move(card), vreader::ChosenProfile(options));

    if (options.pty) {
        const int stopFd = StopSignalDescriptor();
        const int status = vreader::RunPtyFrontEnd(firmware.Engine(), options.ptyPathFile, stopFd);
        close(stopFd);
        return status;
    }
    vreader::VpcdConnection connection(options.host, options.port);
    if (!connection.IsOpen()) {
        std::fprintf(stderr, "telvorin-vreader: %s\n", connection.Error().c_str());
        return 1;
    }
    vreader::HostileAnswers hostile(options.hostileAfter);
    vreader::AnswerFilter filter;
    if (options.hostileAfter >= 0) {
        filter = [&hostile](std::vector<uint8_t>& answer) { hostile.Apply(answer); };
    }
    // Only now: a signal during connect() still ends the program at once.
    const int stopFd = StopSignalDescriptor();
    // The line scripts wait for before they start a PC/SC client.
    const auto ready = [&options] {
        std::printf("%s: vpcd at %s:%u\n", options.card == sim::CardKind{"none"} ? "reader empty" : "card present",
                    options.host.c_str(), static_cast<unsigned>(options.port));
        std::fflush(stdout);
    };
    const bool ok = vreader::ServeVpcd(connection, firmware, std::chrono::milliseconds(options.latencyMs), stopFd,
                                       filter, ready);
    if (!ok) {
        std::fprintf(stderr, "telvorin-vreader: %s\n", connection.Error().c_str());
    }
    close(stopFd);
    return ok ? 0 : 1;
}
