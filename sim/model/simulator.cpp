#include "sim/model/simulator.h"

#include <algorithm>
#include <thread>

#include "reader/reader_status.h"

namespace sim {

Simulator::Simulator(std::unique_ptr<Card> card, std::chrono::milliseconds latency)
    : card_(std::move(card)), latency_(latency) {
    if (card_) {
        facts_ = reader::FactsFromSak(card_->Identity().uid, card_->Identity().sak, card_->Identity().atqa);
    }
}

Simulator::Simulator(const SimConfig& config) : Simulator(MakeCard(config.card), config.latency) {}

// The field is on (the core checked it): every card exchange takes the latency.
ReaderStatus Simulator::BeginCardExchange() {
    if (latency_.count() > 0) {
        std::this_thread::sleep_for(latency_);
    }
    return card_ ? BRISKOLT_OK : BRISKOLT_NO_CARD;
}

reader::WireStatus Simulator::WireRequest(uint16_t& atqa) {
    const auto answer = card_->Request();
    if (!answer) {
        return reader::kRefused;
    }
    atqa = *answer;
    return BRISKOLT_OK;
}

// WUPA, anticollision and select in one: the card ends up selected from any state.
reader::WireStatus Simulator::WireSelect(bool, reader::CardFacts& card) {
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    card_->WakeUpAndSelect();
    card = facts_;
    return BRISKOLT_OK;
}

// The card reads only the bytes it takes: an Ultralight page, the first 4.
reader::WireStatus Simulator::WireWriteBlock(int block, std::span<const uint8_t> data) {
    std::array<uint8_t, 16> bytes{};
    std::copy(data.begin(), data.end(), bytes.begin());
    return card_->WriteBlock(block, bytes, static_cast<int32_t>(data.size()));
}

reader::WireStatus Simulator::WireValueStep(int block, card::ValueChange change, int32_t amount) {
    return change == card::ValueChange::Increment ? card_->Increment(block, amount) : card_->Decrement(block, amount);
}

// Off: the card loses power and comes back idle. Always succeeds.
ReaderStatus Simulator::WireField(bool on) {
    if (!on && card_) {
        card_->FieldReset();
    }
    return BRISKOLT_OK;
}

ReaderStatus Simulator::WireFirmware(std::string& text) {
    text = kFirmwareVersion;
    return BRISKOLT_OK;
}

ReaderStatus Simulator::WireBeep(int32_t durationMs) {
    buzzer_.beepMs = durationMs;
    return BRISKOLT_OK;
}

ReaderStatus Simulator::WireBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    buzzer_.repeatCount = count;
    buzzer_.repeatOnMs = onMs;
    buzzer_.repeatOffMs = offMs;
    return BRISKOLT_OK;
}

ReaderStatus Simulator::WireLed(bool on, int32_t value) {
    led_ = LedState{on, value};
    return BRISKOLT_OK;
}

ReaderStatus Simulator::WireEepromRead(uint16_t address, std::span<uint8_t> out) {
    return eeprom_.Read(address, static_cast<uint8_t>(out.size()), out.data());
}

ReaderStatus Simulator::WireEepromWrite(uint16_t address, std::span<const uint8_t> data) {
    return eeprom_.Write(address, static_cast<int32_t>(data.size()), data.data());
}

}  // namespace sim
