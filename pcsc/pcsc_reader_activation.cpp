// Selection, REQA, HLTA and the field.
#include <algorithm>
#include <array>
#include <optional>

#include "card/uid.h"
#include "pcsc/pcsc_reader.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

constexpr std::array<uint8_t, 5> kGetUid{0xFF, 0xCA, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 4> kInListPassiveTarget{pn53x::kHostFrame, pn53x::kInListPassiveTarget, 0x01,
                                                     pn53x::kTypeA106};  // one type A target
constexpr std::array<uint8_t, 4> kHlta{pn53x::kHostFrame, pn53x::kInCommunicateThru, 0x50, 0x00};  // HLTA
constexpr std::array<uint8_t, 4> kFieldOff{pn53x::kHostFrame, pn53x::kRfConfiguration, pn53x::kRfField, 0x00};
constexpr std::array<uint8_t, 4> kFieldOn{pn53x::kHostFrame, pn53x::kRfConfiguration, pn53x::kRfField, 0x01};

using card::ValidUidLength;

// InListPassiveTarget's answer: D5 4B NbTg [Tg ATQA(2, MSB first) SAK
// UIDlen UID.. [ATS, TL first]].
struct Target {
    uint16_t atqa;
    uint8_t sak;
    std::vector<uint8_t> ats;
};

ReaderStatus ParseTarget(const std::vector<uint8_t>& a, std::optional<Target>& target) {
    target.reset();
    if (a.size() < 3) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    if (a[2] == 0) {
        return BRISKOLT_OK;  // no target in the field
    }
    if (a.size() < 8) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    const size_t uidLength = a[7];
    const size_t atsAt = 8 + uidLength;
    if (!ValidUidLength(uidLength) || a.size() < atsAt) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    Target t{static_cast<uint16_t>((a[4] << 8) | a[5]), a[6], {}};
    if (a.size() > atsAt) {
        if (a[atsAt] != a.size() - atsAt) {
            return BRISKOLT_PCSC_TRANSPORT;  // TL must count the ATS exactly
        }
        t.ats.assign(a.begin() + static_cast<std::ptrdiff_t>(atsAt), a.end());
    }
    target = std::move(t);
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
    const ReaderStatus s = LearnCard();
    if (s != BRISKOLT_OK) {
        WireDropCard();  // a card not selected is not held
        ForgetCard();
        return s;
    }
    card = card_;
    return BRISKOLT_OK;
}

// A card the core will not take (one whose SAK this reader cannot tell, for
// CardSelect) is not held either.
void PcscReader::WireDropCard() { conn_.Close(Disposition::Leave); }

ReaderStatus PcscReader::LearnCard() {
    if (const ReaderStatus s = conn_.Open(Disposition::Reset); s != BRISKOLT_OK) {
        return Track(s);
    }
    const auto atr = ParseContactlessAtr(conn_.Atr());
    if (!atr) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    Answer uid;
    if (const ReaderStatus s = conn_.Exchange(kGetUid, uid); s != BRISKOLT_OK) {
        return Track(s);
    }
    if (uid.sw != kSwOk) {
        return DecodeStatusWord(uid.sw, CommandKind::Other);
    }
    if (!ValidUidLength(uid.data.size())) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    std::optional<Target> target;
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
    }
    card_ = DescribeCard(*atr, target ? std::optional<uint8_t>(target->sak) : std::nullopt);
    card_.uid = std::move(uid.data);
    if (target) {
        card_.atqa = target->atqa;
        card_.ats = std::move(target->ats);
    }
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
    std::optional<Target> target;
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
    return answer.size() < 3 || pn53x::ErrorCode(answer[2]) > worstGood ? BRISKOLT_PCSC_STATUS_WORD : BRISKOLT_OK;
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
