// SPDX-License-Identifier: Apache-2.0
// The libnfc library through libnfc's pn532_uart driver, to a PN532 on a
// pseudo-terminal of this process (testbed/pn532_on_pty.h). What the library
// sent is every frame the chip got. The device is opened before the row
// starts (libnfc sends frames of its own then), so a row counts only its own.
#include <optional>
#include <stdexcept>

#include "nfc/nfc_reader.h"
#include "testbed/pn532_on_pty.h"
#include "tests/conformance/wire_fixture.h"

namespace conformance {
namespace {

class NfcWire final : public WireFixture {
public:
    explicit NfcWire(std::optional<sim::CardKind> card)
        : chip_(card ? sim::MakeCard(*card) : nullptr), reader_(std::in_place, chip_.Connstring()) {
        char version[BRISKOLT_VERSION_SIZE];
        if (reader_->GetFirmwareVersion(version) != BRISKOLT_OK) {
            throw std::runtime_error("the libnfc library did not open the pty's PN532");
        }
    }
    // The device is closed while the chip still answers.
    ~NfcWire() override { reader_.reset(); }

    reader::ReaderApi& Reader() override { return *reader_; }
    void StartCounting() override { mark_ = chip_.Frames(); }
    bool SentAnything() const override { return chip_.Frames() != mark_; }

private:
    testbed::Pn532OnPty chip_;
    std::optional<nfc_reader::NfcReader> reader_;
    int mark_ = 0;
};

}  // namespace

std::unique_ptr<WireFixture> MakeNfcWire(std::optional<sim::CardKind> card) {
    return std::make_unique<NfcWire>(card);
}

}  // namespace conformance
