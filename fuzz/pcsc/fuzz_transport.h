// SPDX-License-Identifier: Apache-2.0
// A PC/SC transport whose every answer comes from the fuzz input: any
// result, any reader names, any ATR (a lying T0, historical bytes longer
// than the ATR), any attribute bytes, and for each APDU any answer of 0 to
// 258 bytes: truncated frames, any status word, lengths that contradict the
// data. What a hostile card or a broken reader could send.
#pragma once

#include "fuzz/support/fuzz_input.h"
#include "pcsc/transport.h"

namespace fuzz {

class FuzzTransport final : public pcsc::Transport {
public:
    explicit FuzzTransport(FuzzInput& input) : input_(input) {}

    pcsc::PcscResult Establish() override { return Result(); }
    void Release() override {}
    pcsc::PcscResult ListReaders(std::vector<std::string>& names) override;
    pcsc::PcscResult CardPresent(const std::string& reader, uint32_t timeoutMs, bool& present) override;
    pcsc::PcscResult Connect(const std::string& reader, pcsc::ShareMode mode) override;
    pcsc::PcscResult Status(std::vector<uint8_t>& atr) override;
    pcsc::PcscResult Transmit(std::span<const uint8_t> command, std::vector<uint8_t>& response) override;
    pcsc::PcscResult GetAttrib(pcsc::ReaderAttribute attribute, std::vector<uint8_t>& value) override;
    pcsc::PcscResult Disconnect(pcsc::Disposition disposition) override;
    pcsc::PcscResult BeginTransaction() override { return Result(); }
    pcsc::PcscResult EndTransaction() override { return Result(); }

private:
    // Mostly Ok, so that the library goes on to read what it was given.
    pcsc::PcscResult Result();
    std::vector<uint8_t> Bytes(size_t count);

    FuzzInput& input_;
};

}  // namespace fuzz
