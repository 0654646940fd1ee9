// SPDX-License-Identifier: Apache-2.0
// Selection, REQA, HLTA and the field.
#include <algorithm>
#include <array>
#include <optional>

#include "card/uid.h"
#include "pcsc/desfire_probe.h"
#include "pcsc/pcsc_reader.h"
#include "pcsc/type2_probe.h"
#include "reader/pcsc_storage/storage_apdu.h"
#include "reader/pn53x/answers.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

using namespace pcsc_storage;

constexpr std::array<uint8_t, 4> kInListPassiveTarget{pn53x::kHostFrame, pn53x::kInListPassiveTarget, 0x01,
                                                     pn53x::kTypeA106};  // one type A target
constexpr std::array<uint8_t, 4> kHlta{pn53x::kHostFrame, pn53x::kInCommunicateThru, 0x50, 0x00};  // HLTA
constexpr std::array<uint8_t, 4> kFieldOff{pn53x::kHostFrame, pn53x::kRfConfiguration, pn53x::kRfField, 0x00};
constexpr std::array<uint8_t, 4> kFieldOn{pn53x::kHostFrame, pn53x::kRfConfiguration, pn53x::kRfField, 0x01};

using card::ValidUidLength;

// InListPassiveTarget's one target, or none in the field; a malformed
// answer is a transport error.
ReaderStatus ParseTarget(const std::vector<uint8_t>& a, std::optional<pn53x::TypeATarget>& target) {
    target.reset();
    auto targets = pn53x::DecodeInListPassiveTarget(a);
    if (!targets || targets->size() > 1) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    if (!targets->empty()) {
        target = std::move(targets->front());
    }
    return BRISKOLT_OK;
}

}  // namespace

PcscReader::PcscReader(Transport& transport, PcscConfig config) : conn_(transport, std::move(config)) {}

ReaderStatus PcscReader::Track(ReaderStatus status) {
    if (!conn_.IsOpen()) {
        ForgetCard();
    }
    return status;
}

// With no connection open, pcscd is asked whether the reader holds a card.
ReaderStatus PcscReader::WireReach() {
    if (conn_.IsOpen()) {
        return BRISKOLT_OK;
    }
    ForgetCard();
    return conn_.CheckPresence();
}

// Connect afresh (resetting the card when a connection was open, so a
// halted card wakes and every session ends), then learn the card: UID by
// GET DATA, ATQA, SAK and ATS from the PN53x where direct transmit works,
// else the SAK from the ATR.
reader::WireStatus PcscReader::WireSelect(bool, reader::CardFacts& card) {
    ForgetCard();
    const Connection::Atomic atomic(conn_);
    const ReaderStatus s = LearnCard(card);
    if (s != BRISKOLT_OK) {
        WireDropCard();  // a card not selected is not held
        ForgetCard();
        return s;
    }
    return BRISKOLT_OK;
}

// A card the core will not take (one whose SAK this reader cannot tell, for
// CardSelect) is not held either.
void PcscReader::WireDropCard() { conn_.Close(Disposition::Leave); }

ReaderStatus PcscReader::LearnCard(reader::CardFacts& card) {
    extras_ = {};
    if (const ReaderStatus s = conn_.Open(Disposition::Reset); s != BRISKOLT_OK) {
        return Track(s);
    }
    const auto atr = ParseContactlessAtr(conn_.Atr());
    if (!atr) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    Answer uid;
    if (const ReaderStatus s = conn_.Exchange(GetData(kGetDataUid), uid); s != BRISKOLT_OK) {
        return Track(s);
    }
    if (uid.sw != kSwOk) {
        return DecodeStatusWord(uid.sw, CommandKind::GetData);
    }
    if (!ValidUidLength(uid.data.size())) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    std::optional<pn53x::TypeATarget> target;
    std::optional<uint8_t> sak;
    if (conn_.Caps().directTransmit) {
        std::vector<uint8_t> answer;
        if (const ReaderStatus s = conn_.Pn53x(kInListPassiveTarget, answer); s != BRISKOLT_OK) {
            return Track(s);
        }
        if (const ReaderStatus s = ParseTarget(answer, target); s != BRISKOLT_OK) {
            return s;
        }
        if (!target) {
            return reader::kRefused;
        }
        sak = target->sak;
    } else {
        // GET DATA P1=02 (one vendor's) tells the SAK itself, where the ATR
        // names a card family at best; a reader without it refuses.
        Answer sakAnswer;
        if (const ReaderStatus s = conn_.Exchange(GetData(kGetDataSak, 0x01), sakAnswer); s != BRISKOLT_OK) {
            return Track(s);
        }
        sakByGetData_ = sakAnswer.sw == kSwOk && sakAnswer.data.size() == 1;
        if (sakByGetData_) {
            sak = sakAnswer.data[0];
        }
    }
    CardInfo info = target ? DescribeCard(*atr, sak, target->atqa, target->ats) : DescribeCard(*atr, sak);
    if (target && target->sak == 0x00) {
        const auto type = ProbeType2Card(conn_);
        if (!type) {
            return reader::kRefused;
        }
        reader::ApplyCardType(info, *type);
    } else if (!target && info.type.family == card::Family::Ultralight) {
        // The reader named the Ultralight family at best (00 03 covers them
        // all on most readers): the pages the card answers tell which.
        card::CardType type;
        if (const ReaderStatus s = ProbeType2Pages(conn_, type); s != BRISKOLT_OK) {
            return Track(s);
        }
        reader::ApplyCardType(info, type);
    } else if (!target && info.type.family == card::Family::Iso14443_4) {
        // Neither the ATQA nor (on most readers) the whole ATS: the card's
        // GetVersion tells a DESFire.
        bool desfire = false;
        if (const ReaderStatus s = ProbeDesfire(conn_, desfire); s != BRISKOLT_OK) {
            return Track(s);
        }
        if (desfire) {
            reader::ApplyCardType(info, card::Describe(card::Family::Desfire));
        }
    }
    info.uid = std::move(uid.data);
    if (target) {
        info.atqa = target->atqa;
        info.ats = std::move(target->ats);
    }
    extras_ = static_cast<const CardExtras&>(info);
    card = static_cast<reader::CardFacts&&>(std::move(info));
    return BRISKOLT_OK;
}

// The PN53x's anticollision is the only way to see the ATQA. It selects the
// card, so the card is left as after a request: not selected, no login.
reader::WireStatus PcscReader::WireRequest(uint16_t& atqa) {
    // Connecting first makes it more than one exchange.
    std::optional<Connection::Atomic> atomic;
    if (!conn_.IsOpen()) {
        atomic.emplace(conn_);
        if (const ReaderStatus s = conn_.Open(Disposition::Leave); s != BRISKOLT_OK) {
            return Track(s);
        }
    }
    if (!conn_.Caps().directTransmit) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    std::vector<uint8_t> answer;
    if (const ReaderStatus s = conn_.Pn53x(kInListPassiveTarget, answer); s != BRISKOLT_OK) {
        return Track(s);
    }
    std::optional<pn53x::TypeATarget> target;
    if (const ReaderStatus s = ParseTarget(answer, target); s != BRISKOLT_OK) {
        return s;
    }
    if (!target) {
        return reader::kRefused;
    }
    atqa = target->atqa;
    return BRISKOLT_OK;
}

// HLTA or S(DESELECT) through the PN53x, whose status byte must be at most
// worstGood; without direct transmit the connection ends, leaving the card
// powered, and the card counts as halted until the next Select.
ReaderStatus PcscReader::EndSelection(std::span<const uint8_t> frame, uint8_t worstGood) {
    if (!conn_.Caps().directTransmit) {
        conn_.Close(Disposition::Leave);
        return BRISKOLT_OK;
    }
    std::vector<uint8_t> answer;
    if (const ReaderStatus s = conn_.Pn53x(frame, answer); s != BRISKOLT_OK) {
        return Track(s);
    }
    const auto error = pn53x::AnswerError(answer);
    return !error || *error > worstGood ? BRISKOLT_PCSC_STATUS_WORD : BRISKOLT_OK;
}

// D5 43 01 (timeout) is the expected answer: a halted card is silent.
reader::WireStatus PcscReader::WireHalt() { return EndSelection(kHlta, pn53x::kTimeout); }  // a halted card is silent

// Field off: RFConfiguration through the PN53x, else the card is powered
// down by ending the connection with SCARD_UNPOWER_CARD. Either way the card
// loses power and every card operation answers POWERED_DOWN until power up.
ReaderStatus PcscReader::WireField(bool on) {
    const bool direct = conn_.IsOpen() && conn_.Caps().directTransmit;
    if (on && (FieldOn() || !direct)) {
        return BRISKOLT_OK;
    }
    if (!on && !direct) {
        if (conn_.IsOpen()) {
            conn_.Close(Disposition::Unpower);
        }
        return BRISKOLT_OK;
    }
    std::vector<uint8_t> answer;
    const ReaderStatus s = conn_.Pn53x(on ? kFieldOn : kFieldOff, answer);
    // A connection lost on the way leaves the card unpowered all the same.
    return s != BRISKOLT_OK && conn_.IsOpen() ? s : BRISKOLT_OK;
}

}  // namespace pcsc
