// SPDX-License-Identifier: Apache-2.0
// The libnfc library through libnfc's pn532_uart driver, to a PN532 on a
// pseudo-terminal served by a thread of this process: the PN53x engine
// answers each frame over the card model. What the library sent is every
// frame the chip got. The device is opened before the row starts (libnfc
// sends its own frames then), so a row counts only its own.
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

#include "nfc/nfc_reader.h"
#include "tests/conformance/wire_fixture.h"
#include "vreader/engine/pn53x_engine.h"
#include "vreader/pty/pn532_pty_server.h"
#include "vreader/pty/pty_port.h"

namespace conformance {
namespace {

class NfcWire final : public WireFixture {
public:
    explicit NfcWire(std::optional<sim::CardKind> card)
        : card_(card ? sim::MakeCard(*card) : nullptr), engine_(card_.get()), stop_(eventfd(0, EFD_CLOEXEC)) {
        if (stop_ < 0) {
            throw std::runtime_error("no eventfd to stop the chip");
        }
        // libnfc must look at no device but this one.
        setenv("LIBNFC_AUTO_SCAN", "false", 1);
        setenv("LIBNFC_INTRUSIVE_SCAN", "false", 1);
        server_ = std::thread([this] {
            vreader::ServePn532(
                port_,
                [this](std::span<const uint8_t> body) {
                    ++frames_;
                    return engine_.Handle(body);
                },
                stop_);
        });
        reader_.emplace("pn532_uart:" + port_.SlavePath());
        char version[BRISKOLT_VERSION_SIZE];
        if (reader_->GetFirmwareVersion(version) != BRISKOLT_OK) {
            Stop();
            throw std::runtime_error("the libnfc library did not open the pty's PN532");
        }
    }

    ~NfcWire() override { Stop(); }

    reader::ReaderApi& Reader() override { return *reader_; }
    void StartCounting() override { mark_ = frames_; }
    bool SentAnything() const override { return frames_ != mark_; }

private:
    // The device is closed while the chip still answers, then the chip stops.
    void Stop() {
        reader_.reset();
        if (server_.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);  // an eventfd takes it
            server_.join();
        }
        if (stop_ >= 0) {
            close(stop_);
            stop_ = -1;
        }
    }

    std::unique_ptr<sim::Card> card_;
    vreader::Pn53xEngine engine_;  // the server's thread only
    vreader::PtyPort port_;
    int stop_;
    std::atomic<int> frames_{0};
    int mark_ = 0;
    std::thread server_;
    std::optional<nfc_reader::NfcReader> reader_;
};

}  // namespace

std::unique_ptr<WireFixture> MakeNfcWire(std::optional<sim::CardKind> card) {
    return std::make_unique<NfcWire>(card);
}

}  // namespace conformance
