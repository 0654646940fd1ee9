// SPDX-License-Identifier: Apache-2.0
// The reader library over libnfc, as a wire under the reader core: the
// ISO/IEC 14443-3 and MIFARE commands go to the card through a PN53x chip
// exactly as the operations name them (REQA, WUPA, anticollision and select,
// HLTA, AUTH, READ, WRITE, INCREMENT, DECREMENT, TRANSFER, RATS, ISO/IEC
// 14443-4 exchanges), the RF field for the power operations, and the chip's
// name for the firmware version. The reader has no buzzer, LED or EEPROM.
//
// Everything after the argument checks runs as one task of the device link,
// which opens the device when needed and bounds the call.
#pragma once

#include <span>
#include <string>

#include "nfc/air_commands.h"
#include "nfc/device_link.h"
#include "nfc/nfc_capabilities.h"
#include "reader/reader_core.h"

namespace nfc_reader {

class NfcReader final : public reader::ReaderCore {
public:
    // connstring empty: libnfc's default device. guardPort puts the answer
    // guard between libnfc and a PN532's serial port (a chip in the process,
    // under the fuzzer).
    // watched: as DeviceLink's (false only for a device that cannot block).
    explicit NfcReader(std::string connstring, PortGuardOpener guardPort = GuardSerialPort, bool watched = true);

private:
    // Runs on the watchdog thread right after the device is opened.
    ReaderStatus OnOpened(nfc_device& device);
    // One MIFARE command through the chip: OK with the card's answer, kRefused,
    // or the device's failure.
    reader::WireStatus CardCommand(std::span<const uint8_t> command, std::vector<uint8_t>& answer);

    ReaderStatus WireSession(reader::CallRef body) override;
    reader::WireStatus WireRequest(uint16_t& atqa) override;
    reader::WireStatus WireSelect(bool wasSelected, reader::CardFacts& card) override;
    reader::WireStatus WireHalt() override;
    reader::WireStatus WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) override;
    reader::WireStatus WireReadBlock(int block, std::array<uint8_t, 16>& out) override;
    reader::WireStatus WireWriteBlock(int block, std::span<const uint8_t> data) override;
    reader::WireStatus WireValueStep(int block, card::ValueChange change, int32_t amount) override;
    reader::WireStatus WireActivate(std::vector<uint8_t>& ats) override;
    reader::WireStatus WireExchange(std::span<const uint8_t> apdu, std::vector<uint8_t>& response) override;
    reader::WireStatus WireDeselect() override;
    ReaderStatus WireField(bool on) override;
    reader::Capabilities WireCapabilities() const override { return kNfcCapabilities; }
    ReaderStatus WireFirmware(std::string& text) override;

    nfc_device* device_ = nullptr;  // during a task only
    FramingState framing_;
    // The chip holds the card as its target (InListPassiveTarget since the
    // device was opened and the field came on): its exchanges reach the card.
    bool listed_ = false;
    DeviceLink link_;  // last: its tasks use the members above
};

}  // namespace nfc_reader
