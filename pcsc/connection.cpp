// SPDX-License-Identifier: Apache-2.0
#include "pcsc/connection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "reader/pcsc_storage/storage_apdu.h"
#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

using namespace pcsc_storage;

constexpr std::array<uint8_t, 2> kPn53xFirmware{pn53x::kHostFrame, pn53x::kGetFirmwareVersion};
constexpr size_t kMaxPn53xFrame = 255;
// GET RESPONSE rounds after 61 LEN: an answer of a few hundred bytes at most.
constexpr int kMaxGetResponses = 4;

uint16_t StatusWordOf(const std::vector<uint8_t>& response) {
    const size_t n = response.size();
    return static_cast<uint16_t>((response[n - 2] << 8) | response[n - 1]);
}

// Reader names of a device's contactless interface, as their makers spell
// them: "PICC", "Contactless", "CL" ("5422CL", "3700 F CL Reader"). The one
// place the library looks at a reader's name, to choose among several with
// no card present.
bool LooksContactless(const std::string& name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    if (upper.find("PICC") != std::string::npos || upper.find("CONTACTLESS") != std::string::npos ||
        upper.find("NFC") != std::string::npos) {
        return true;
    }
    for (size_t at = upper.find("CL"); at != std::string::npos; at = upper.find("CL", at + 1)) {
        const bool endsWord = at + 2 == upper.size() || !std::isalpha(static_cast<unsigned char>(upper[at + 2]));
        const bool startsWord = at == 0 || !std::isalpha(static_cast<unsigned char>(upper[at - 1]));
        if (endsWord && (startsWord || std::isdigit(static_cast<unsigned char>(upper[at - 1])))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> FirmwareTextOf(const std::vector<uint8_t>& response) {
    auto text = std::span<const uint8_t>(response);
    if (text.size() >= 2 && StatusWordOf(response) == kSwOk) {
        text = text.first(text.size() - 2);
    } else if (text.size() <= 2) {
        return std::nullopt;  // a status word (6A 81, 6D 00, 63 00...)
    }
    const bool printable = std::all_of(text.begin(), text.end(), [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
    if (text.empty() || !printable) {
        return std::nullopt;
    }
    return std::string(text.begin(), text.end());
}

Connection::Connection(Transport& transport, PcscConfig config) : transport_(transport), config_(std::move(config)) {}

ReaderStatus Connection::Fail(PcscResult result) {
    switch (result) {
    case PcscResult::NoService:
    case PcscResult::CommError:
        transport_.Release();  // ends the connection too
        hasContext_ = false;
        open_ = false;
        inTransaction_ = false;
        reader_.clear();
        break;
    case PcscResult::CardRemoved:
    case PcscResult::CardReset:  // another program reset it: every session on it is gone
    case PcscResult::NoCard:
    case PcscResult::ReaderUnavailable:
    case PcscResult::UnknownReader:
    case PcscResult::NoReaders:
        Close(Disposition::Leave);
        reader_.clear();
        break;
    default:
        break;
    }
    return StatusForPcscResult(result);
}

ReaderStatus Connection::EnsureContext() {
    if (hasContext_) {
        return BRISKOLT_OK;
    }
    if (const PcscResult r = transport_.Establish(); r != PcscResult::Ok) {
        return Fail(r);
    }
    hasContext_ = true;
    return BRISKOLT_OK;
}

// BRISKOLT_PCSC_READER chooses by name. Otherwise a reader holding a card,
// then, with none, the device's contactless reader: a device may list a
// contact or SAM slot first. Among equals, the first listed.
ReaderStatus Connection::ChooseReader() {
    std::vector<std::string> names;
    if (const PcscResult r = transport_.ListReaders(names); r != PcscResult::Ok) {
        return Fail(r);
    }
    reader_.clear();
    if (!config_.readerPattern.empty()) {
        const auto match = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& n) { return ReaderNameMatches(n, config_.readerPattern); });
        if (match != names.end()) {
            reader_ = *match;
        }
        return reader_.empty() ? BRISKOLT_PCSC_NO_READER : BRISKOLT_OK;
    }
    std::vector<std::string> holding;
    for (const std::string& name : names) {
        bool present = false;
        if (transport_.CardPresent(name, 0, present) == PcscResult::Ok && present) {
            holding.push_back(name);
        }
    }
    const std::vector<std::string>& pool = holding.empty() ? names : holding;
    const auto contactless = std::find_if(pool.begin(), pool.end(), LooksContactless);
    if (contactless != pool.end()) {
        reader_ = *contactless;
    } else if (!pool.empty()) {
        reader_ = pool.front();
    }
    return reader_.empty() ? BRISKOLT_PCSC_NO_READER : BRISKOLT_OK;
}

void Connection::Complain(const std::string& message) {
    if (message != lastComplaint_) {
        std::fprintf(stderr, "briskolt pcsc: %s\n", message.c_str());
        lastComplaint_ = message;
    }
}

ReaderStatus Connection::Explain(ReaderStatus status) {
    switch (status) {
    case BRISKOLT_PCSC_NO_SERVICE:
        Complain("pcscd, the PC/SC service, is not running: start it (sudo systemctl start pcscd, or sudo pcscd)");
        break;
    case BRISKOLT_PCSC_NO_READER:
        Complain(config_.readerPattern.empty()
                     ? "pcscd sees no reader: plug one in (pcsc_scan -r lists the readers pcscd sees)"
                     : "no reader's name contains '" + config_.readerPattern +
                           "' (BRISKOLT_PCSC_READER); pcsc_scan -r lists the readers pcscd sees");
        break;
    case BRISKOLT_PCSC_READER_REMOVED:
        Complain("the reader was unplugged or became unavailable");
        break;
    default:
        break;
    }
    return status;
}

ReaderStatus Connection::Open(Disposition previous) {
    Close(previous);
    // A context made before pcscd restarted fails once: make a new one and
    // try again, once.
    for (int attempt = 0;; ++attempt) {
        const bool freshContext = !hasContext_;
        ReaderStatus s = EnsureContext();
        if (s == BRISKOLT_OK) {
            s = ChooseReader();
        }
        if (s == BRISKOLT_OK) {
            const PcscResult r = transport_.Connect(reader_, ShareMode::Shared);
            s = r == PcscResult::Ok ? BRISKOLT_OK : Fail(r);
        }
        if (s == BRISKOLT_OK) {
            break;
        }
        const bool worthRetry = s != BRISKOLT_NO_CARD && s != BRISKOLT_PCSC_SHARING_VIOLATION;
        if (freshContext || attempt > 0 || !worthRetry) {
            return Explain(s);
        }
        transport_.Release();
        hasContext_ = false;
    }
    open_ = true;
    lastComplaint_.clear();
    ReaderStatus s = BRISKOLT_OK;
    if (const PcscResult r = transport_.Status(atr_); r != PcscResult::Ok) {
        s = Fail(r);
    } else {
        s = Probe();
    }
    if (s != BRISKOLT_OK) {
        Close(Disposition::Leave);  // a card not taken is not held
    }
    return Explain(s);
}

void Connection::Close(Disposition disposition) {
    if (open_) {
        // Ends a transaction too; nothing to do about a failure: the
        // connection is gone either way.
        transport_.Disconnect(disposition);
        open_ = false;
    }
    inTransaction_ = false;
    caps_ = {};
    atr_.clear();
}

void Connection::EndTransaction() {
    if (!inTransaction_) {
        return;
    }
    inTransaction_ = false;
    if (const PcscResult r = transport_.EndTransaction(); r != PcscResult::Ok) {
        // The operation's outcome stands; the next call finds the connection gone.
        Explain(Fail(r));
    }
}

ReaderStatus Connection::CheckPresence() {
    for (int attempt = 0;; ++attempt) {
        const bool freshContext = !hasContext_;
        ReaderStatus s = EnsureContext();
        if (s == BRISKOLT_OK) {
            s = ChooseReader();
        }
        bool present = false;
        if (s == BRISKOLT_OK) {
            const PcscResult r = transport_.CardPresent(reader_, 0, present);
            s = r == PcscResult::Ok ? BRISKOLT_OK : Fail(r);
        }
        if (s == BRISKOLT_OK) {
            lastComplaint_.clear();
            return present ? BRISKOLT_OK : BRISKOLT_NO_CARD;
        }
        if (freshContext || attempt > 0) {
            return Explain(s);
        }
        transport_.Release();
        hasContext_ = false;
    }
}

ReaderStatus Connection::ExchangeRaw(std::span<const uint8_t> command, std::vector<uint8_t>& response) {
    if (!open_) {
        return BRISKOLT_WRONG_STATE;
    }
    if (atomicDepth_ > 0 && !inTransaction_) {
        // Begun at the first exchange, so that an operation refused before
        // it sends anything costs no transaction.
        if (const PcscResult r = transport_.BeginTransaction(); r != PcscResult::Ok) {
            return Explain(Fail(r));
        }
        inTransaction_ = true;
    }
    if (const PcscResult r = transport_.Transmit(command, response); r != PcscResult::Ok) {
        return Explain(Fail(r));
    }
    if (response.size() < 2) {
        Close(Disposition::Leave);  // the card vanished mid-exchange
        return BRISKOLT_PCSC_TRANSPORT;
    }
    return BRISKOLT_OK;
}

ReaderStatus Connection::Exchange(std::span<const uint8_t> command, Answer& answer) {
    std::vector<uint8_t> response;
    if (const ReaderStatus s = ExchangeRaw(command, response); s != BRISKOLT_OK) {
        return s;
    }
    // 6C XX: the card wants Le = XX. Only a command that ends in Le (header
    // and Le alone) can be repeated with it.
    if (IsWrongLe(StatusWordOf(response)) && command.size() == 5) {
        std::array<uint8_t, 5> again{command[0], command[1], command[2], command[3], response[response.size() - 1]};
        if (const ReaderStatus s = ExchangeRaw(again, response); s != BRISKOLT_OK) {
            return s;
        }
    }
    // 61 LEN: the answer waits for GET RESPONSE (T=0 style, as old firmware
    // answers direct transmit); its parts are joined.
    std::vector<uint8_t> data;
    for (int round = 0; IsMoreData(StatusWordOf(response)) && round < kMaxGetResponses; ++round) {
        data.insert(data.end(), response.begin(), response.end() - 2);
        const Bytes fetch = GetResponse(response[response.size() - 1]);
        if (const ReaderStatus s = ExchangeRaw(fetch, response); s != BRISKOLT_OK) {
            return s;
        }
    }
    answer.sw = StatusWordOf(response);
    data.insert(data.end(), response.begin(), response.end() - 2);
    answer.data = std::move(data);
    return BRISKOLT_OK;
}

ReaderStatus Connection::Pn53x(std::span<const uint8_t> frame, std::vector<uint8_t>& answer) {
    answer.clear();
    if (frame.size() < 2 || frame.size() > kMaxPn53xFrame) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    const Bytes command = DirectTransmit(frame);
    Answer a;
    if (const ReaderStatus s = Exchange(command, a); s != BRISKOLT_OK) {
        return s;
    }
    if (a.sw != kSwOk) {
        return DecodeStatusWord(a.sw, CommandKind::Vendor);
    }
    if (a.data.size() < 2 || a.data[0] != pn53x::kChipFrame || a.data[1] != pn53x::AnswerCode(frame[1])) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    answer = std::move(a.data);
    return BRISKOLT_OK;
}

// Three questions, each answered only by what the reader does: firmware
// text (FF 00 48), else the LED command with nothing to change (FF 00 40
// 00: no LED mask, no blinking, buzzer off; answered 90 LL), then
// GetFirmwareVersion through direct transmit, which only a D5 03 answer
// proves (on some readers FF 00 00 00 is their own command channel).
ReaderStatus Connection::Probe() {
    std::vector<uint8_t> response;
    if (const ReaderStatus s = ExchangeRaw(FirmwareText(), response); s != BRISKOLT_OK) {
        return s;
    }
    if (const auto text = FirmwareTextOf(response)) {
        caps_.vendor = true;
        caps_.firmware = *text;
    } else {
        Answer led;
        if (const ReaderStatus s = Exchange(LedBuzzer(0x00, 0x00, 0x00, 0x00, 0x00), led); s != BRISKOLT_OK) {
            return s;
        }
        caps_.vendor = IsLedState(led.sw);
    }
    std::vector<uint8_t> answer;
    const ReaderStatus s = Pn53x(kPn53xFirmware, answer);
    caps_.directTransmit = s == BRISKOLT_OK;
    // A refusal only says there is no direct transmit; a lost connection is a failure.
    return open_ ? BRISKOLT_OK : s;
}

ReaderStatus Connection::Attribute(ReaderAttribute attribute, std::vector<uint8_t>& value) {
    if (open_) {
        const PcscResult r = transport_.GetAttrib(attribute, value);
        return r == PcscResult::Ok ? BRISKOLT_OK : Explain(Fail(r));
    }
    if (const ReaderStatus s = CheckPresence(); s != BRISKOLT_OK && s != BRISKOLT_NO_CARD) {
        return s;
    }
    if (const PcscResult r = transport_.Connect(reader_, ShareMode::Direct); r != PcscResult::Ok) {
        return Explain(Fail(r));
    }
    const PcscResult r = transport_.GetAttrib(attribute, value);
    transport_.Disconnect(Disposition::Leave);
    return r == PcscResult::Ok ? BRISKOLT_OK : Explain(Fail(r));
}

ReaderStatus Connection::Escape(std::span<const uint8_t> command, std::vector<uint8_t>& response, bool complain) {
    if (const ReaderStatus s = CheckPresence(); s != BRISKOLT_OK && s != BRISKOLT_NO_CARD) {
        return s;
    }
    if (const PcscResult r = transport_.Connect(reader_, ShareMode::Direct); r != PcscResult::Ok) {
        return Explain(Fail(r));
    }
    const PcscResult r = transport_.Control(kEscapeControlCode, command, response);
    transport_.Disconnect(Disposition::Leave);
    if (r == PcscResult::Failed) {
        if (complain) {
            Complain("the reader takes its own commands only with a card on it, or through escape, which its driver "
                     "refuses (libccid: ifdDriverOptions 0x0001 allows it)");
        }
        return BRISKOLT_NO_CARD;
    }
    if (r != PcscResult::Ok) {
        return Explain(Fail(r));
    }
    return response.size() < 2 ? BRISKOLT_PCSC_TRANSPORT : BRISKOLT_OK;
}

}  // namespace pcsc
