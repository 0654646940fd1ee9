// SPDX-License-Identifier: Apache-2.0
// The handful of PC/SC calls the library makes, behind an interface of its
// own: the library proper never includes winscard.h. The real implementation
// (pcsclite_transport.cpp) talks to pcscd; tests put a scripted fake here, and
// a fuzz target one that answers arbitrary bytes, so nothing above this seam
// may trust what a call returns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pcsc {

// What a PC/SC call can end with, reduced to what the library tells apart.
enum class PcscResult {
    Ok,
    NoService,          // pcscd not running, or gone
    NoReaders,          // no reader at all
    UnknownReader,      // that reader name is not (or no longer) known
    ReaderUnavailable,  // the reader is there but cannot be used (unplugged)
    NoCard,             // no card in the reader
    CardRemoved,        // the card left since the connection was made
    CardReset,          // the card was reset since the connection was made
    SharingViolation,   // another client holds the reader
    Timeout,
    CommError,          // the client lost pcscd or the reader mid-call
    Failed,             // any other failure
};

enum class ShareMode {
    Shared,  // the card, shared with other programs
    Direct,  // the reader only, with or without a card
};

// What happens to the card when the connection ends.
enum class Disposition { Leave, Reset, Unpower };

// Reader attributes the library reads.
enum class ReaderAttribute { VendorName, VendorVersion };

class Transport {
public:
    virtual ~Transport() = default;

    // A context with pcscd; Release ends it and any connection.
    virtual PcscResult Establish() = 0;
    virtual void Release() = 0;
    virtual PcscResult ListReaders(std::vector<std::string>& names) = 0;
    // Waits at most timeoutMs for the reader's state to differ from what
    // the caller knows (nothing, on the first call), then says whether a
    // card is present. timeoutMs 0 only asks.
    virtual PcscResult CardPresent(const std::string& reader, uint32_t timeoutMs, bool& present) = 0;

    // One connection at a time.
    virtual PcscResult Connect(const std::string& reader, ShareMode mode) = 0;
    virtual PcscResult Status(std::vector<uint8_t>& atr) = 0;
    virtual PcscResult Transmit(std::span<const uint8_t> command, std::vector<uint8_t>& response) = 0;
    virtual PcscResult GetAttrib(ReaderAttribute attribute, std::vector<uint8_t>& value) = 0;
    virtual PcscResult Disconnect(Disposition disposition) = 0;
    // The reader's escape channel (SCardControl) on the open connection,
    // direct ones included: how a reader takes its own commands with no card.
    // A transport with no such channel refuses.
    virtual PcscResult Control(uint32_t code, std::span<const uint8_t> command, std::vector<uint8_t>& response) {
        (void)code;
        (void)command;
        response.clear();
        return PcscResult::Failed;
    }

    // The card for this client alone, from Begin to End, so that a sequence
    // of exchanges is not interleaved with another program's; it leaves the
    // card as it is. Begin fails with CardReset or CardRemoved when another
    // program reset the card or it left since the last call.
    virtual PcscResult BeginTransaction() = 0;
    virtual PcscResult EndTransaction() = 0;
};

}  // namespace pcsc
