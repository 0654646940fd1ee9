// SPDX-License-Identifier: Apache-2.0
// The PC/SC library over a transport that plays pcscd and one reader: the
// reader is the virtual reader's firmware over the card model, with its
// default profile's vendor commands or with the storage-card commands only.
// What the library sent is every connection, APDU and escape command.
#include <optional>

#include "pcsc/pcsc_reader.h"
#include "pcsc/transport.h"
#include "tests/conformance/wire_fixture.h"
#include "vreader/engine/reader_firmware.h"

namespace conformance {
namespace {

using pcsc::PcscResult;

class FirmwareTransport final : public pcsc::Transport {
public:
    FirmwareTransport(std::unique_ptr<sim::Card> card, bool vendorCommands)
        : firmware_(std::move(card), vendorCommands) {}

    int sent = 0;  // connections (pcscd powers the card for them), APDUs and escape commands

    PcscResult Establish() override { return PcscResult::Ok; }
    void Release() override { connected_ = false; }
    PcscResult ListReaders(std::vector<std::string>& names) override {
        names = {"Conformance PCD 00 00"};
        return PcscResult::Ok;
    }
    PcscResult CardPresent(const std::string&, uint32_t, bool& present) override {
        present = firmware_.Card() != nullptr;
        return PcscResult::Ok;
    }
    // pcscd powers the card when a client connects to an unpowered one.
    PcscResult Connect(const std::string&, pcsc::ShareMode mode) override {
        ++sent;
        if (mode == pcsc::ShareMode::Shared) {
            if (firmware_.Card() == nullptr) {
                return PcscResult::NoCard;
            }
            if (!powered_) {
                firmware_.PowerOn();
                powered_ = true;
            }
        }
        connected_ = true;
        return PcscResult::Ok;
    }
    PcscResult Status(std::vector<uint8_t>& atr) override {
        atr = firmware_.Atr();
        return connected_ ? PcscResult::Ok : PcscResult::NoCard;
    }
    PcscResult Transmit(std::span<const uint8_t> command, std::vector<uint8_t>& response) override {
        ++sent;
        if (!connected_) {
            response.clear();
            return PcscResult::CommError;
        }
        response = firmware_.Transmit(command);
        return PcscResult::Ok;
    }
    PcscResult GetAttrib(pcsc::ReaderAttribute, std::vector<uint8_t>& value) override {
        value.clear();
        return PcscResult::Failed;
    }
    PcscResult Disconnect(pcsc::Disposition disposition) override {
        connected_ = false;
        if (disposition == pcsc::Disposition::Reset) {
            firmware_.Reset();
            powered_ = true;
        } else if (disposition == pcsc::Disposition::Unpower) {
            firmware_.PowerOff();
            powered_ = false;
        }
        return PcscResult::Ok;
    }
    // No escape channel, as through vpcd: the reader's own commands go by
    // transmit.
    PcscResult Control(uint32_t, std::span<const uint8_t>, std::vector<uint8_t>& response) override {
        ++sent;
        response.clear();
        return PcscResult::Failed;
    }
    PcscResult BeginTransaction() override { return connected_ ? PcscResult::Ok : PcscResult::NoCard; }
    PcscResult EndTransaction() override { return PcscResult::Ok; }

private:
    vreader::ReaderFirmware firmware_;
    bool powered_ = true;  // the firmware powers its card when made
    bool connected_ = false;
};

class PcscWire final : public WireFixture {
public:
    PcscWire(std::optional<sim::CardKind> card, bool vendorCommands)
        : transport_(card ? sim::MakeCard(*card) : nullptr, vendorCommands), reader_(transport_, pcsc::PcscConfig{}) {}

    reader::ReaderApi& Reader() override { return reader_; }
    void StartCounting() override { mark_ = transport_.sent; }
    bool SentAnything() const override { return transport_.sent != mark_; }

private:
    FirmwareTransport transport_;
    pcsc::PcscReader reader_;
    int mark_ = 0;
};

}  // namespace

std::unique_ptr<WireFixture> MakePcscWire(std::optional<sim::CardKind> card) {
    return std::make_unique<PcscWire>(card, true);
}

std::unique_ptr<WireFixture> MakeBasicPcscWire(std::optional<sim::CardKind> card) {
    return std::make_unique<PcscWire>(card, false);
}

}  // namespace conformance
