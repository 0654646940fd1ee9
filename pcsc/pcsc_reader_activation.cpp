// Selection, REQA, HLTA and the field: the card's ISO/IEC 14443-3 states,
// and the checks every card operation starts with.
#include <algorithm>
#include <array>
#include <optional>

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

bool ValidUidLength(size_t n) { return n == 4 || n == 7 || n == 10; }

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

void PcscReader::ForgetCard() {
    known_ = false;
    state_ = CardState::Unselected;
    login_.reset();
}

ReaderStatus PcscReader::Track(ReaderStatus status) {
    if (!conn_.IsOpen()) {
        ForgetCard();
    }
    return status;
}

ReaderStatus PcscReader::Reach() {
    if (fieldOff_) {
        return BRISKOLT_POWERED_DOWN;
    }
    if (conn_.IsOpen()) {
        return BRISKOLT_OK;
    }
    ForgetCard();
    return conn_.CheckPresence();
}

ReaderStatus PcscReader::ReachMemory(Memory memory) {
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
    if (!known_) {
        return BRISKOLT_WRONG_STATE;  // never selected: the card is idle
    }
    return card_.memory == memory ? BRISKOLT_OK : BRISKOLT_NOT_SUPPORTED;
}

ReaderStatus PcscReader::RequireActive() const {
    return state_ == CardState::Active ? BRISKOLT_OK : BRISKOLT_WRONG_STATE;
}

ReaderStatus PcscReader::RequireLogin(int32_t block) const {
    return login_ && login_->sector == card_.layout.SectorOf(block) ? BRISKOLT_OK : BRISKOLT_NOT_AUTHENTICATED;
}

// Connect afresh (resetting the card when a connection was open, so a
// halted card wakes and every session ends), then learn the card: UID by
// GET DATA, ATQA, SAK and ATS from the PN53x where direct transmit works,
// else the SAK from the ATR.
ReaderStatus PcscReader::SelectCard() {
    ForgetCard();
    if (fieldOff_) {
        return BRISKOLT_POWERED_DOWN;
    }
    const Connection::Atomic atomic(conn_);
    const ReaderStatus s = LearnCard();
    if (s != BRISKOLT_OK) {
        conn_.Close(Disposition::Leave);  // a card not selected is not held
        ForgetCard();
    }
    return s;
}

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
            return BRISKOLT_NO_CARD;
        }
    }
    card_ = DescribeCard(*atr, target ? std::optional<uint8_t>(target->sak) : std::nullopt);
    card_.uid = std::move(uid.data);
    if (target) {
        card_.atqa = target->atqa;
        card_.ats = std::move(target->ats);
    }
    known_ = true;
    state_ = CardState::Active;
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::CardSelect(uint8_t uid[BRISKOLT_CARD_UID_SIZE], uint8_t* sak, uint8_t* uidLength) {
    if (uid == nullptr || sak == nullptr || uidLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = SelectCard(); s != BRISKOLT_OK) {
        return s;
    }
    if (!card_.sak) {
        // A card the ATR does not name, on a reader that cannot tell its SAK:
        // refused, and not held.
        conn_.Close(Disposition::Leave);
        ForgetCard();
        return BRISKOLT_NOT_SUPPORTED;
    }
    std::copy(card_.uid.begin(), card_.uid.end(), uid);
    *sak = *card_.sak;
    *uidLength = static_cast<uint8_t>(card_.uid.size());
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::MifareSelect(uint8_t uid[BRISKOLT_MIFARE_UID_SIZE], uint8_t* uidLength) {
    if (uid == nullptr || uidLength == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = SelectCard(); s != BRISKOLT_OK) {
        return s;
    }
    std::copy(card_.uid.begin(), card_.uid.end(), uid);
    *uidLength = static_cast<uint8_t>(card_.uid.size());
    return BRISKOLT_OK;
}

// The PN53x's anticollision is the only way to see the ATQA. It selects the
// card, so the card is left as after a request: not selected, no login.
ReaderStatus PcscReader::MifareRequest(uint8_t atq[BRISKOLT_ATQ_SIZE]) {
    if (atq == nullptr) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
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
    state_ = CardState::Unselected;
    login_.reset();
    if (!target) {
        return BRISKOLT_NO_CARD;
    }
    atq[0] = static_cast<uint8_t>(target->atqa & 0xFF);  // as on air: least significant byte first
    atq[1] = static_cast<uint8_t>(target->atqa >> 8);
    return BRISKOLT_OK;
}

// HLTA through the PN53x; without direct transmit the connection ends,
// leaving the card powered, and the card counts as halted until the next
// Select.
ReaderStatus PcscReader::MifareHalt() {
    if (const ReaderStatus s = Reach(); s != BRISKOLT_OK) {
        return s;
    }
    if (const ReaderStatus s = RequireActive(); s != BRISKOLT_OK) {
        return s;
    }
    if (conn_.Caps().directTransmit) {
        std::vector<uint8_t> answer;
        if (const ReaderStatus s = conn_.Pn53x(kHlta, answer); s != BRISKOLT_OK) {
            return Track(s);
        }
        // D5 43 01 (timeout) is the expected answer: a halted card is silent.
        if (answer.size() < 3 || pn53x::ErrorCode(answer[2]) > pn53x::kTimeout) {
            return BRISKOLT_PCSC_STATUS_WORD;
        }
    } else {
        conn_.Close(Disposition::Leave);
    }
    state_ = CardState::Halted;
    login_.reset();
    return BRISKOLT_OK;
}

// Field off: RFConfiguration through the PN53x, else the card is powered
// down by ending the connection with SCARD_UNPOWER_CARD. Either way the card
// loses power and every card operation answers POWERED_DOWN until power up.
ReaderStatus PcscReader::ReaderPowerDown() {
    if (conn_.IsOpen() && conn_.Caps().directTransmit) {
        std::vector<uint8_t> answer;
        // A connection lost on the way leaves the card unpowered all the same.
        if (const ReaderStatus s = conn_.Pn53x(kFieldOff, answer); s != BRISKOLT_OK && conn_.IsOpen()) {
            return s;
        }
    } else if (conn_.IsOpen()) {
        conn_.Close(Disposition::Unpower);
    }
    fieldOff_ = true;
    state_ = CardState::Unselected;
    login_.reset();
    return BRISKOLT_OK;
}

ReaderStatus PcscReader::ReaderPowerUp() {
    if (fieldOff_ && conn_.IsOpen() && conn_.Caps().directTransmit) {
        std::vector<uint8_t> answer;
        if (const ReaderStatus s = conn_.Pn53x(kFieldOn, answer); s != BRISKOLT_OK && conn_.IsOpen()) {
            return s;
        }
    }
    fieldOff_ = false;
    return BRISKOLT_OK;
}

}  // namespace pcsc
