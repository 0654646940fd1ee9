// SPDX-License-Identifier: Apache-2.0
#include "pcsc/type2_probe.h"

#include <array>

#include "card/type2_identification.h"
#include "reader/pcsc_storage/status_words.h"
#include "reader/pcsc_storage/storage_apdu.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {

namespace {

constexpr std::array<uint8_t, 4> kListTarget{pn53x::kHostFrame, pn53x::kInListPassiveTarget, 0x01, pn53x::kTypeA106};

class Pn53xProbe : public card::Type2Probe {
public:
    explicit Pn53xProbe(Connection& connection) : connection_(connection) {}

    // D4 40 01 <frame> → D5 41 <status> <answer>; a status other than 00
    // is the card's silence or NAK.
    std::optional<std::vector<uint8_t>> Transceive(std::span<const uint8_t> frame) override {
        std::vector<uint8_t> command{pn53x::kHostFrame, pn53x::kInDataExchange, 0x01};
        command.insert(command.end(), frame.begin(), frame.end());
        std::vector<uint8_t> answer;
        if (connection_.Pn53x(command, answer) != BRISKOLT_OK || answer.size() < 3 ||
            pn53x::ErrorCode(answer[2]) != 0) {
            return std::nullopt;
        }
        return std::vector<uint8_t>(answer.begin() + 3, answer.end());
    }

    // The chip's REQA: a card halfway through an authentication takes the
    // first as unexpected and falls back to idle, so a second may be needed.
    bool Reselect() override {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<uint8_t> answer;
            if (connection_.Pn53x(kListTarget, answer) != BRISKOLT_OK) {
                return false;
            }
            if (answer.size() >= 3 && answer[2] == 1) {
                return true;
            }
        }
        return false;
    }

private:
    Connection& connection_;
};

// READ BINARY of 16 bytes from the page: any data with 90 00 (16 bytes, or
// the one page a native-size reader gives) says the page is there; another
// word, that the card refused it (no such page, or a protected one).
class ReadBinaryProbe : public card::Type2PageReader {
public:
    explicit ReadBinaryProbe(Connection& connection) : connection_(connection) {}

    Outcome ReadPage(int page) override {
        Answer answer;
        status_ = connection_.Exchange(pcsc_storage::ReadBinary(static_cast<uint16_t>(page), 16), answer);
        if (status_ != BRISKOLT_OK) {
            return Outcome::Lost;
        }
        return answer.sw == pcsc_storage::kSwOk && !answer.data.empty() ? Outcome::Read : Outcome::Refused;
    }

    // A refused READ leaves a Type 2 card idle; whether the reader selects
    // it again by itself is not documented, so the connection is reset
    // (the reader powers the card and selects it, as at every Select).
    bool Reselect() override {
        status_ = connection_.Open(Disposition::Reset);
        return status_ == BRISKOLT_OK;
    }

    ReaderStatus Status() const { return status_; }

private:
    Connection& connection_;
    ReaderStatus status_ = BRISKOLT_OK;
};

}  // namespace

ReaderStatus ProbeType2Pages(Connection& connection, card::CardType& type) {
    ReadBinaryProbe probe(connection);
    const auto found = card::IdentifyType2ByReads(probe);
    if (!found) {
        return probe.Status() != BRISKOLT_OK ? probe.Status() : BRISKOLT_PCSC_TRANSPORT;
    }
    type = *found;
    return BRISKOLT_OK;
}

std::optional<card::CardType> ProbeType2Card(Connection& connection) {
    Pn53xProbe probe(connection);
    return card::IdentifyType2(probe);
}

}  // namespace pcsc
