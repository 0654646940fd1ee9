// SPDX-License-Identifier: Apache-2.0
#include "tests/pcsc/scripted_transport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

namespace pcsc_test {

using pcsc::PcscResult;

Step S(const std::string& command, const std::string& response, PcscResult result) {
    return Step{Bytes(command), Bytes(response), result};
}

PcscResult ScriptedTransport::Establish() {
    ++establishCount;
    context_ = establishResult == PcscResult::Ok;
    return establishResult;
}

void ScriptedTransport::Release() {
    context_ = false;
    connected_ = false;
    inTransaction = false;
}

PcscResult ScriptedTransport::ListReaders(std::vector<std::string>& names) {
    if (!context_) {
        return PcscResult::NoService;
    }
    names = readers;
    return readers.empty() ? PcscResult::NoReaders : PcscResult::Ok;
}

PcscResult ScriptedTransport::CardPresent(const std::string& reader, uint32_t, bool& present) {
    present = holding.empty() ? cardPresent : std::find(holding.begin(), holding.end(), reader) != holding.end();
    return context_ ? PcscResult::Ok : PcscResult::NoService;
}

PcscResult ScriptedTransport::Connect(const std::string& reader, pcsc::ShareMode mode) {
    if (!context_) {
        return PcscResult::NoService;
    }
    if (connectResult != PcscResult::Ok) {
        return connectResult;
    }
    bool present = false;
    CardPresent(reader, 0, present);
    if (mode == pcsc::ShareMode::Shared && !present) {
        return PcscResult::NoCard;
    }
    connectedTo.push_back(reader);
    shareModes.push_back(mode);
    calls.push_back("connect");
    connected_ = true;
    return PcscResult::Ok;
}

PcscResult ScriptedTransport::Status(std::vector<uint8_t>& out) {
    out = atr;
    return connected_ ? PcscResult::Ok : PcscResult::NoCard;
}

PcscResult ScriptedTransport::Transmit(std::span<const uint8_t> command, std::vector<uint8_t>& response) {
    response.clear();
    const std::vector<uint8_t> sent(command.begin(), command.end());
    calls.push_back("transmit");
    if (!connected_ || script.empty() || script.front().command != sent) {
        offScript.push_back(Hex(sent));
        return PcscResult::CommError;
    }
    Step step = std::move(script.front());
    script.pop_front();
    response = std::move(step.response);
    return step.result;
}

PcscResult ScriptedTransport::GetAttrib(pcsc::ReaderAttribute attribute, std::vector<uint8_t>& value) {
    value = attribute == pcsc::ReaderAttribute::VendorName ? vendorName : vendorVersion;
    return attribResult;
}

PcscResult ScriptedTransport::Control(uint32_t code, std::span<const uint8_t> command, std::vector<uint8_t>& response) {
    response.clear();
    calls.push_back("control");
    controlCodes.push_back(code);
    const std::vector<uint8_t> sent(command.begin(), command.end());
    if (!connected_) {
        return PcscResult::NoCard;
    }
    if (escapeScript.empty()) {
        return PcscResult::Failed;
    }
    if (escapeScript.front().command != sent) {
        offScript.push_back("escape " + Hex(sent));
        return PcscResult::Failed;
    }
    Step step = std::move(escapeScript.front());
    escapeScript.pop_front();
    response = std::move(step.response);
    return step.result;
}

PcscResult ScriptedTransport::Disconnect(pcsc::Disposition disposition) {
    disconnects.push_back(disposition);
    calls.push_back("disconnect");
    connected_ = false;
    inTransaction = false;  // pcscd ends a transaction with its connection
    return PcscResult::Ok;
}

PcscResult ScriptedTransport::BeginTransaction() {
    calls.push_back("begin");
    const PcscResult result = std::exchange(beginResult, PcscResult::Ok);
    if (!connected_) {
        return PcscResult::NoCard;
    }
    inTransaction = result == PcscResult::Ok;
    return result;
}

PcscResult ScriptedTransport::EndTransaction() {
    calls.push_back("end");
    const bool was = inTransaction;
    inTransaction = false;
    return connected_ && was ? PcscResult::Ok : PcscResult::Failed;
}

}  // namespace pcsc_test
