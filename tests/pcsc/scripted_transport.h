// SPDX-License-Identifier: Apache-2.0
// A PC/SC transport that plays a script: each Transmit must send the next
// expected command and gets the scripted answer (or failure). Anything sent
// off script is recorded, so a test sees every APDU the library sent.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "pcsc/transport.h"
#include "tests/support/hex_bytes.h"

namespace pcsc_test {

using testing_support::Bytes;  // "FF CA 00 00 00"
using testing_support::Hex;

struct Step {
    std::vector<uint8_t> command;
    std::vector<uint8_t> response;
    pcsc::PcscResult result = pcsc::PcscResult::Ok;
};

// Step("FF CA 00 00 00", "3A 51 7C 92 90 00")
Step S(const std::string& command, const std::string& response,
       pcsc::PcscResult result = pcsc::PcscResult::Ok);

class ScriptedTransport : public pcsc::Transport {
public:
    std::vector<std::string> readers{"Test PCD 00 00"};
    bool cardPresent = true;
    std::vector<std::string> holding;  // when not empty: the readers holding a card (cardPresent then unused)
    std::vector<uint8_t> atr;
    pcsc::PcscResult establishResult = pcsc::PcscResult::Ok;
    pcsc::PcscResult connectResult = pcsc::PcscResult::Ok;
    pcsc::PcscResult attribResult = pcsc::PcscResult::Failed;
    pcsc::PcscResult beginResult = pcsc::PcscResult::Ok;  // of the next BeginTransaction only
    std::vector<uint8_t> vendorName;
    std::vector<uint8_t> vendorVersion{0x05, 0x00, 0x02, 0x01};  // SCARD_ATTR_VENDOR_IFD_VERSION, little-endian
    // The escape channel: each Control must send the next expected command;
    // with none scripted it fails as a driver refusing escape does.
    std::deque<Step> escapeScript;
    std::vector<uint32_t> controlCodes;
    std::deque<Step> script;

    // What happened.
    std::vector<std::string> offScript;  // commands sent that were not the expected next one
    std::vector<pcsc::Disposition> disconnects;
    std::vector<std::string> connectedTo;
    std::vector<pcsc::ShareMode> shareModes;  // of each Connect
    // "connect", "begin", "transmit", "control", "end", "disconnect", in order.
    std::vector<std::string> calls;
    bool inTransaction = false;
    int establishCount = 0;

    void Play(std::vector<Step> steps) { script.insert(script.end(), steps.begin(), steps.end()); }

    pcsc::PcscResult Establish() override;
    void Release() override;
    pcsc::PcscResult ListReaders(std::vector<std::string>& names) override;
    pcsc::PcscResult CardPresent(const std::string& reader, uint32_t timeoutMs, bool& present) override;
    pcsc::PcscResult Connect(const std::string& reader, pcsc::ShareMode mode) override;
    pcsc::PcscResult Status(std::vector<uint8_t>& atr) override;
    pcsc::PcscResult Transmit(std::span<const uint8_t> command, std::vector<uint8_t>& response) override;
    pcsc::PcscResult GetAttrib(pcsc::ReaderAttribute attribute, std::vector<uint8_t>& value) override;
    pcsc::PcscResult Disconnect(pcsc::Disposition disposition) override;
    pcsc::PcscResult Control(uint32_t code, std::span<const uint8_t> command, std::vector<uint8_t>& response) override;
    pcsc::PcscResult BeginTransaction() override;
    pcsc::PcscResult EndTransaction() override;

private:
    bool context_ = false;
    bool connected_ = false;
};

}  // namespace pcsc_test
