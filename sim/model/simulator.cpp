// SPDX-License-Identifier: Apache-2.0
#include "sim/model/simulator.h"

#include <algorithm>
#include <thread>

#include "card/commands.h"
#include "card/type2_identification.h"
#include "card/value_block.h"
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
    return card_ && card_->InField() ? BRISKOLT_OK : BRISKOLT_NO_CARD;
}

reader::WireStatus Simulator::WireRequest(uint16_t& atqa) {
    const auto answer = card_->Request();
    if (!answer) {
        return reader::kRefused;
    }
    atqa = *answer;
    return BRISKOLT_OK;
}

namespace {

// The second stage of the identification, over the card's own air entry.
class AirProbe : public card::Type2Probe {
public:
    explicit AirProbe(Card& card) : card_(card) {}

    std::optional<std::vector<uint8_t>> Transceive(std::span<const uint8_t> frame) override {
        CardReply reply = card_.Receive(frame);
        if (!reply.IsData()) {
            return std::nullopt;
        }
        return std::move(reply.data);
    }
    bool Reselect() override {
        card_.WakeUpAndSelect();
        return card_.InField() && card_.State() == CardState::Active;
    }

private:
    Card& card_;
};

}  // namespace

// WUPA, anticollision and select in one: the card ends up selected from any
// state. A card with SAK 00 is then asked which of the Ultralight family it is.
reader::WireStatus Simulator::WireSelect(bool, reader::CardFacts& card) {
    if (const ReaderStatus s = BeginCardExchange(); s != BRISKOLT_OK) {
        return s;
    }
    card_->WakeUpAndSelect();
    facts_.uid = card_->Identity().uid;  // a card with a random ID has a new one
    if (card_->Identity().sak == 0x00) {
        AirProbe probe(*card_);
        const auto type = card::IdentifyType2(probe);
        if (!type) {
            return BRISKOLT_NO_CARD;
        }
        reader::ApplyCardType(facts_, *type);
    }
    card = facts_;
    return BRISKOLT_OK;
}

// A card that was not selected when the frame went out: WRONG_STATE. A
// Type 2 card resets after a NAK; the reader selects it again at once (as
// readers of these cards do), so that what the reader core holds stays true.
reader::WireStatus Simulator::Send(std::span<const uint8_t> frame, CardReply::Kind wanted, CardReply* reply) {
    if (card_->State() != sim::CardState::Active) {
        return BRISKOLT_WRONG_STATE;
    }
    CardReply answer = card_->Receive(frame);
    if (answer.kind == CardReply::Kind::Nak && card_->State() != sim::CardState::Active && card_->Pages() != nullptr) {
        card_->WakeUpAndSelect();
    }
    const bool ok = answer.kind == wanted;
    if (reply != nullptr) {
        *reply = std::move(answer);
    }
    return ok ? BRISKOLT_OK : reader::kRefused;
}

// HLTA is never answered: sent, it is done.
reader::WireStatus Simulator::WireHalt() {
    card_->Receive(card::kHlta);
    return BRISKOLT_OK;
}

// The reader's Crypto1 unit runs the three passes with the key and the
// UID's last four bytes; the card acknowledges a matching key.
reader::WireStatus Simulator::WireAuthenticate(int sector, card::KeyType key, std::span<const uint8_t, 6> keyBytes) {
    const auto& uid = card_->Identity().uid;
    std::vector<uint8_t> frame{key == card::KeyType::A ? card::kAuthKeyA : card::kAuthKeyB,
                               static_cast<uint8_t>(facts_.layout.FirstBlock(sector))};
    frame.insert(frame.end(), keyBytes.begin(), keyBytes.end());
    frame.insert(frame.end(), uid.end() - 4, uid.end());
    return Send(frame, CardReply::Kind::Ack);
}

reader::WireStatus Simulator::WireReadBlock(int block, std::array<uint8_t, 16>& out) {
    const uint8_t frame[] = {card::kRead, static_cast<uint8_t>(block)};
    CardReply reply;
    if (const reader::WireStatus s = Send(frame, CardReply::Kind::Data, &reply); s != BRISKOLT_OK) {
        return s;
    }
    if (reply.data.size() != out.size()) {
        return reader::kRefused;
    }
    std::copy(reply.data.begin(), reply.data.end(), out.begin());
    return BRISKOLT_OK;
}

// 4 bytes: an Ultralight WRITE; 16: the two frames of a Classic WRITE.
reader::WireStatus Simulator::WireWriteBlock(int block, std::span<const uint8_t> data) {
    const auto address = static_cast<uint8_t>(block);
    if (data.size() == 4) {
        std::vector<uint8_t> frame{card::kUltralightWrite, address};
        frame.insert(frame.end(), data.begin(), data.end());
        return Send(frame, CardReply::Kind::Ack);
    }
    const uint8_t command[] = {card::kWrite, address};
    if (const reader::WireStatus s = Send(command, CardReply::Kind::Ack); s != BRISKOLT_OK) {
        return s;
    }
    return Send(data, CardReply::Kind::Ack);
}

// INCREMENT or DECREMENT (acknowledged), its operand (taken without an
// answer), then TRANSFER to the same block (acknowledged).
reader::WireStatus Simulator::WireValueStep(int block, card::ValueChange change, int32_t amount) {
    const auto address = static_cast<uint8_t>(block);
    const uint8_t command[] = {change == card::ValueChange::Increment ? card::kIncrement : card::kDecrement, address};
    if (const reader::WireStatus s = Send(command, CardReply::Kind::Ack); s != BRISKOLT_OK) {
        return s;
    }
    std::array<uint8_t, 4> operand{};
    card::WriteInt32Le(amount, operand.data());
    if (const reader::WireStatus s = Send(operand, CardReply::Kind::Accepted); s != BRISKOLT_OK) {
        return s;
    }
    const uint8_t transfer[] = {card::kTransfer, address};
    return Send(transfer, CardReply::Kind::Ack);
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
