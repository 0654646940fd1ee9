// SPDX-License-Identifier: Apache-2.0
#include "fuzz/pcsc/fuzz_transport.h"

namespace fuzz {

using pcsc::PcscResult;

PcscResult FuzzTransport::Result() {
    const uint8_t tag = input_.Byte();
    if (tag < 0xE0) return PcscResult::Ok;
    return static_cast<PcscResult>(tag % (static_cast<int>(PcscResult::Failed) + 1));
}

std::vector<uint8_t> FuzzTransport::Bytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    input_.Fill(bytes.data(), count);
    return bytes;
}

PcscResult FuzzTransport::ListReaders(std::vector<std::string>& names) {
    names.clear();
    for (int n = input_.Byte() % 4; n > 0; --n) names.push_back(input_.Text(40));
    return Result();
}

PcscResult FuzzTransport::CardPresent(const std::string&, uint32_t, bool& present) {
    present = input_.Bool();
    return Result();
}

PcscResult FuzzTransport::Connect(const std::string&, pcsc::ShareMode) { return Result(); }

PcscResult FuzzTransport::Status(std::vector<uint8_t>& atr) {
    atr = Bytes(input_.Byte() % 64);
    return Result();
}

// Any answer of 0 to 258 bytes, shaped so that the common cases are a byte
// or two away: data then 90 00, data then any status word, a status word
// alone, or raw bytes.
PcscResult FuzzTransport::Transmit(std::span<const uint8_t>, std::vector<uint8_t>& response) {
    switch (input_.Byte() & 3) {
    case 0:
        response = Bytes(input_.Byte());
        response.insert(response.end(), {0x90, 0x00});
        break;
    case 1:
        response = Bytes(input_.Byte() + 2u);
        break;
    case 2:
        response = Bytes(2);
        break;
    default:
        response = Bytes(input_.Uint16() % 259);
        break;
    }
    return Result();
}

PcscResult FuzzTransport::GetAttrib(pcsc::ReaderAttribute, std::vector<uint8_t>& value) {
    value = Bytes(input_.Byte());
    return Result();
}

PcscResult FuzzTransport::Disconnect(pcsc::Disposition) { return Result(); }

}  // namespace fuzz
