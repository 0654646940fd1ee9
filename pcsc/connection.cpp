#include "pcsc/connection.h"

#include <array>
#include <cstdio>

#include "reader/pn53x/pn53x.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

constexpr std::array<uint8_t, 5> kVendorFirmware{0xFF, 0x00, 0x48, 0x00, 0x00};
constexpr std::array<uint8_t, 2> kPn53xFirmware{pn53x::kHostFrame, pn53x::kGetFirmwareVersion};
constexpr size_t kMaxPn53xFrame = 255;

uint16_t StatusWordOf(const std::vector<uint8_t>& response) {
    const size_t n = response.size();
    return static_cast<uint16_t>((response[n - 2] << 8) | response[n - 1]);
}

}  // namespace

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

ReaderStatus Connection::ChooseReader() {
    std::vector<std::string> names;
    if (const PcscResult r = transport_.ListReaders(names); r != PcscResult::Ok) {
        return Fail(r);
    }
    reader_.clear();
    for (const std::string& name : names) {
        if (!config_.readerPattern.empty()) {
            if (ReaderNameMatches(name, config_.readerPattern)) {
                reader_ = name;
                break;
            }
            continue;
        }
        bool present = false;
        if (transport_.CardPresent(name, 0, present) == PcscResult::Ok && present) {
            reader_ = name;
            break;
        }
    }
    if (reader_.empty() && config_.readerPattern.empty() && !names.empty()) {
        reader_ = names.front();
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
    if (response[response.size() - 2] == 0x6C && command.size() == 5) {
        std::array<uint8_t, 5> again{command[0], command[1], command[2], command[3], response[response.size() - 1]};
        if (const ReaderStatus s = ExchangeRaw(again, response); s != BRISKOLT_OK) {
            return s;
        }
    }
    answer.sw = StatusWordOf(response);
    answer.data.assign(response.begin(), response.end() - 2);
    return BRISKOLT_OK;
}

ReaderStatus Connection::Pn53x(std::span<const uint8_t> frame, std::vector<uint8_t>& answer) {
    answer.clear();
    if (frame.size() < 2 || frame.size() > kMaxPn53xFrame) {
        return BRISKOLT_BAD_ARGUMENT;
    }
    std::vector<uint8_t> command{0xFF, 0x00, 0x00, 0x00, static_cast<uint8_t>(frame.size())};
    command.insert(command.end(), frame.begin(), frame.end());
    Answer a;
    if (const ReaderStatus s = Exchange(command, a); s != BRISKOLT_OK) {
        return s;
    }
    if (a.sw != kSwOk) {
        return DecodeStatusWord(a.sw, CommandKind::Other);
    }
    if (a.data.size() < 2 || a.data[0] != pn53x::kChipFrame || a.data[1] != pn53x::AnswerCode(frame[1])) {
        return BRISKOLT_PCSC_TRANSPORT;
    }
    answer = std::move(a.data);
    return BRISKOLT_OK;
}

ReaderStatus Connection::Probe() {
    std::vector<uint8_t> response;
    if (const ReaderStatus s = ExchangeRaw(kVendorFirmware, response); s != BRISKOLT_OK) {
        return s;
    }
    // Text with no status word; a reader without the command answers one
    // (6A 81, 6D 00, 63 00...). A reader that adds 90 00 to the text is
    // taken too.
    const bool refused = response.size() == 2 && (response[0] & 0xF0) == 0x60;
    if (!refused) {
        size_t end = response.size();
        if (end >= 2 && StatusWordOf(response) == kSwOk) {
            end -= 2;
        }
        caps_.vendor = true;
        caps_.firmware.assign(response.begin(), response.begin() + static_cast<std::ptrdiff_t>(end));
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

}  // namespace pcsc
