// SPDX-License-Identifier: Apache-2.0
// A reader library under test as the conformance table sees it: the reader
// core over one wire, with a card model behind the wire, and a count of what
// the wire sent to its reader and card. Each wire gets a fresh reader and a
// fresh card for every row.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "reader/reader_api.h"
#include "sim/model/card_factory.h"

namespace conformance {

class WireFixture {
public:
    virtual ~WireFixture() = default;

    virtual reader::ReaderApi& Reader() = 0;

    // From now on, whatever the wire sends to its reader or card counts. For
    // a call that must send nothing: the simulator's count may change what
    // its card answers once something is sent.
    virtual void StartCounting() = 0;
    // Whether the wire sent anything since StartCounting.
    virtual bool SentAnything() const = 0;
};

// Makes a wire with this card in the field; nullopt: an empty field.
struct Wire {
    const char* name;
    std::function<std::unique_ptr<WireFixture>(std::optional<sim::CardKind>)> make;
};

// The simulated reader, its card model in process.
std::unique_ptr<WireFixture> MakeSimulatorWire(std::optional<sim::CardKind> card);
// The PC/SC library over a transport whose reader is the virtual reader's
// firmware (the vendor command set) over the card model.
std::unique_ptr<WireFixture> MakePcscWire(std::optional<sim::CardKind> card);
// The same with a reader that has only the PC/SC storage-card commands (every
// vendor command answers 6D 00).
std::unique_ptr<WireFixture> MakeBasicPcscWire(std::optional<sim::CardKind> card);
// The libnfc library through libnfc, to a PN532 on a pseudo-terminal of this
// process whose answers are the PN53x engine's over the card model.
std::unique_ptr<WireFixture> MakeNfcWire(std::optional<sim::CardKind> card);

}  // namespace conformance
