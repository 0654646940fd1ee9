// SPDX-License-Identifier: Apache-2.0
// The simulated reader: the card model answers the core in process. The
// simulator sends the card no bytes of its own, so what it sent is read off
// the card: a frame counts down the card's frame budget (armed at one, the
// card leaves the field on the first frame), a select adds to its
// selections, and a request or anything unexpected changes its state.
#include <optional>

#include "sim/model/simulator.h"
#include "tests/conformance/wire_fixture.h"

namespace conformance {
namespace {

class SimulatorWire final : public WireFixture {
public:
    explicit SimulatorWire(std::optional<sim::CardKind> card)
        : simulator_(card ? sim::MakeCard(*card) : nullptr) {}

    reader::ReaderApi& Reader() override { return simulator_; }

    void StartCounting() override {
        sim::Card* card = simulator_.CardInField();
        if (card == nullptr) {
            return;  // nothing to send anything to
        }
        card->LeaveAfterFrames(1);
        before_ = Seen{card->State(), card->Selections()};
    }

    bool SentAnything() const override {
        const sim::Card* card = simulator_.CardInField();
        if (card == nullptr || !before_) {
            return false;
        }
        return !card->InField() || card->State() != before_->state || card->Selections() != before_->selections;
    }

private:
    struct Seen {
        sim::CardState state;
        uint64_t selections;
    };

    sim::Simulator simulator_;
    std::optional<Seen> before_;
};

}  // namespace

std::unique_ptr<WireFixture> MakeSimulatorWire(std::optional<sim::CardKind> card) {
    return std::make_unique<SimulatorWire>(card);
}

}  // namespace conformance
