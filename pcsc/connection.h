// SPDX-License-Identifier: Apache-2.0
// The library's link to pcscd: the context, the chosen reader, one shared
// connection to its card, the reader's vendor capabilities (probed once per
// connection), and every APDU with its answer checked. A PC/SC failure
// closes what it made useless (the connection when the card went or was
// reset by another program, the context when pcscd went), so the next
// Select starts afresh.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pcsc/pcsc_config.h"
#include "reader/reader_library.h"
#include "pcsc/status_words.h"
#include "pcsc/transport.h"

namespace pcsc {

struct Capabilities {
    bool vendor = false;          // the common vendor set: FF 00 48 answered with text, or FF 00 40 with 90 LL
    bool directTransmit = false;  // FF 00 00 00 reaches a PN53x: only a D5 answer proves it
    std::string firmware;         // the vendor firmware text, as the reader gave it; empty: none
};

// A response split into its data and status word.
struct Answer {
    std::vector<uint8_t> data;
    uint16_t sw = 0;
};

// FF 00 48's answer: the firmware text with no status word (10 ASCII bytes
// on the one reader that has it), or the text and 90 00. A bare 90 00, a
// status word alone, or bytes that are no text carry none.
std::optional<std::string> FirmwareTextOf(const std::vector<uint8_t>& response);

class Connection {
public:
    Connection(Transport& transport, PcscConfig config);

    // Opens the shared connection to the chosen reader's card, ending an
    // open one first with previous; reads the ATR and probes the vendor set.
    // A failure leaves no connection open.
    ReaderStatus Open(Disposition previous);
    void Close(Disposition disposition);
    bool IsOpen() const { return open_; }

    // With no connection open: whether the chosen reader holds a card (OK)
    // or not (NO_CARD), or why it cannot be asked.
    ReaderStatus CheckPresence();

    // One APDU on the open connection. An answer shorter than 2 bytes is a
    // transport error; 6C XX is answered once by repeating the command with
    // Le = XX.
    ReaderStatus Exchange(std::span<const uint8_t> command, Answer& answer);
    // As the card answered (data and status word), for pass-through APDUs.
    ReaderStatus ExchangeRaw(std::span<const uint8_t> command, std::vector<uint8_t>& response);
    // One PN53x frame (D4 ...) through the vendor's direct transmit; answer
    // is the PN53x's (D5 ...), checked to be the command's answer code.
    ReaderStatus Pn53x(std::span<const uint8_t> frame, std::vector<uint8_t>& answer);

    // A reader attribute through the open connection, or through a direct
    // connection made for the purpose when none is open.
    ReaderStatus Attribute(ReaderAttribute attribute, std::vector<uint8_t>& value);
    // One of the reader's own pseudo-APDUs with no card connection: through
    // the escape channel of a direct connection. A driver that refuses
    // escape leaves the reader out of reach: NO_CARD (a card opens the way),
    // said once on stderr where complain.
    // The answer as the reader gave it (at least 2 bytes).
    ReaderStatus Escape(std::span<const uint8_t> command, std::vector<uint8_t>& response, bool complain);

    // LOAD KEYS' P2 and AUTHENTICATE's key number: the slot (the default), or
    // the key type where the reader said so (69 88 to a slot), kept for the
    // reader until another is chosen.
    bool KeyByType() const { return keyByType_ && keyByTypeReader_ == reader_; }
    void LearnKeyByType() {
        keyByType_ = true;
        keyByTypeReader_ = reader_;
    }

    // Held by an operation whose exchanges must not be interleaved with
    // another program's (a read then a write, LOAD KEYS then AUTHENTICATE):
    // from its first exchange to its end they run in one PC/SC transaction.
    // A single exchange is atomic by itself and needs none.
    class Atomic {
    public:
        explicit Atomic(Connection& connection) : connection_(connection) { ++connection_.atomicDepth_; }
        ~Atomic() {
            if (--connection_.atomicDepth_ == 0) {
                connection_.EndTransaction();
            }
        }
        Atomic(const Atomic&) = delete;
        Atomic& operator=(const Atomic&) = delete;

    private:
        Connection& connection_;
    };

    const Capabilities& Caps() const { return caps_; }
    const std::vector<uint8_t>& Atr() const { return atr_; }
    const PcscConfig& Config() const { return config_; }

private:
    ReaderStatus EnsureContext();
    ReaderStatus ChooseReader();
    // The status for a failed call, after dropping what it broke.
    ReaderStatus Fail(PcscResult result);
    ReaderStatus Probe();
    void EndTransaction();
    // One line on stderr when pcscd or the reader is missing, once per new
    // reason: a console retrying does not repeat it on every click.
    void Complain(const std::string& message);
    // Complains about a missing pcscd or reader; returns status.
    ReaderStatus Explain(ReaderStatus status);

    Transport& transport_;
    PcscConfig config_;
    bool hasContext_ = false;
    bool open_ = false;
    std::string reader_;
    std::vector<uint8_t> atr_;
    Capabilities caps_;
    int atomicDepth_ = 0;
    bool inTransaction_ = false;
    std::string lastComplaint_;
    bool keyByType_ = false;
    std::string keyByTypeReader_;
};

}  // namespace pcsc
