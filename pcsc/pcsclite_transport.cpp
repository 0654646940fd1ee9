// SPDX-License-Identifier: Apache-2.0
#include "pcsc/pcsclite_transport.h"

#include <winscard.h>
#include <reader.h>

#include <algorithm>
#include <cstring>

namespace pcsc {
namespace {

PcscResult FromPcsc(LONG rv) {
    switch (rv) {
    case SCARD_S_SUCCESS:
        return PcscResult::Ok;
    case SCARD_E_NO_SERVICE:
    case SCARD_E_SERVICE_STOPPED:
    case SCARD_E_INVALID_HANDLE:  // the handle died with pcscd
        return PcscResult::NoService;
    case SCARD_E_NO_READERS_AVAILABLE:
        return PcscResult::NoReaders;
    case SCARD_E_UNKNOWN_READER:
        return PcscResult::UnknownReader;
    case SCARD_E_READER_UNAVAILABLE:
        return PcscResult::ReaderUnavailable;
    case SCARD_E_NO_SMARTCARD:
        return PcscResult::NoCard;
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
        return PcscResult::CardRemoved;
    case SCARD_W_RESET_CARD:
        return PcscResult::CardReset;
    case SCARD_E_SHARING_VIOLATION:
        return PcscResult::SharingViolation;
    case SCARD_E_TIMEOUT:
        return PcscResult::Timeout;
    case SCARD_F_COMM_ERROR:
    case SCARD_E_PROTO_MISMATCH:
    case SCARD_E_NOT_TRANSACTED:
        return PcscResult::CommError;
    default:
        return PcscResult::Failed;
    }
}

class PcscliteTransport final : public Transport {
public:
    ~PcscliteTransport() override { Release(); }

    PcscResult Establish() override {
        Release();
        SCARDCONTEXT context = 0;
        const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        context_ = context;
        hasContext_ = true;
        return PcscResult::Ok;
    }

    void Release() override {
        if (hasCard_) {
            SCardDisconnect(card_, SCARD_LEAVE_CARD);
            hasCard_ = false;
        }
        if (hasContext_) {
            SCardReleaseContext(context_);
            hasContext_ = false;
        }
    }

    PcscResult ListReaders(std::vector<std::string>& names) override {
        names.clear();
        if (!hasContext_) {
            return PcscResult::NoService;
        }
        DWORD length = 0;
        LONG rv = SCardListReaders(context_, nullptr, nullptr, &length);
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        std::vector<char> buffer(length + 1, '\0');
        rv = SCardListReaders(context_, nullptr, buffer.data(), &length);
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        // A multi-string: names separated by zeros, ended by an empty one.
        const size_t end = std::min<size_t>(length, buffer.size() - 1);
        for (size_t at = 0; at < end && buffer[at] != '\0';) {
            const size_t len = strnlen(buffer.data() + at, end - at);
            names.emplace_back(buffer.data() + at, len);
            at += len + 1;
        }
        return names.empty() ? PcscResult::NoReaders : PcscResult::Ok;
    }

    PcscResult CardPresent(const std::string& reader, uint32_t timeoutMs, bool& present) override {
        present = false;
        if (!hasContext_) {
            return PcscResult::NoService;
        }
        SCARD_READERSTATE state{};
        state.szReader = reader.c_str();
        state.dwCurrentState = SCARD_STATE_UNAWARE;
        LONG rv = SCardGetStatusChange(context_, 0, &state, 1);
        if (rv == SCARD_S_SUCCESS && timeoutMs > 0) {
            state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
            rv = SCardGetStatusChange(context_, timeoutMs, &state, 1);
        }
        if (rv == SCARD_E_TIMEOUT) {
            rv = SCARD_S_SUCCESS;  // nothing changed: the state read first stands
        }
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        if (state.dwEventState & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE)) {
            return PcscResult::ReaderUnavailable;
        }
        present = (state.dwEventState & SCARD_STATE_PRESENT) != 0 && (state.dwEventState & SCARD_STATE_MUTE) == 0;
        return PcscResult::Ok;
    }

    PcscResult Connect(const std::string& reader, ShareMode mode) override {
        if (!hasContext_) {
            return PcscResult::NoService;
        }
        if (hasCard_) {
            Disconnect(Disposition::Leave);
        }
        DWORD protocol = 0;
        const DWORD share = mode == ShareMode::Shared ? SCARD_SHARE_SHARED : SCARD_SHARE_DIRECT;
        const DWORD wanted = mode == ShareMode::Shared ? (SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1) : 0;
        SCARDHANDLE card = 0;
        const LONG rv = SCardConnect(context_, reader.c_str(), share, wanted, &card, &protocol);
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        card_ = card;
        hasCard_ = true;
        protocol_ = protocol;
        return PcscResult::Ok;
    }

    PcscResult Status(std::vector<uint8_t>& atr) override {
        atr.clear();
        if (!hasCard_) {
            return PcscResult::NoCard;
        }
        BYTE buffer[MAX_ATR_SIZE];
        DWORD atrLength = sizeof buffer;
        DWORD state = 0;
        DWORD protocol = 0;
        char name[256];
        DWORD nameLength = sizeof name;
        const LONG rv = SCardStatus(card_, name, &nameLength, &state, &protocol, buffer, &atrLength);
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        atr.assign(buffer, buffer + std::min<DWORD>(atrLength, sizeof buffer));
        return PcscResult::Ok;
    }

    PcscResult Transmit(std::span<const uint8_t> command, std::vector<uint8_t>& response) override {
        response.clear();
        if (!hasCard_) {
            return PcscResult::NoCard;
        }
        const SCARD_IO_REQUEST* pci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        BYTE buffer[MAX_BUFFER_SIZE_EXTENDED];
        DWORD length = sizeof buffer;
        const LONG rv = SCardTransmit(card_, pci, command.data(), static_cast<DWORD>(command.size()), nullptr,
                                      buffer, &length);
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        response.assign(buffer, buffer + std::min<DWORD>(length, sizeof buffer));
        return PcscResult::Ok;
    }

    PcscResult Control(uint32_t code, std::span<const uint8_t> command, std::vector<uint8_t>& response) override {
        response.clear();
        if (!hasCard_) {
            return PcscResult::NoCard;
        }
        BYTE buffer[MAX_BUFFER_SIZE_EXTENDED];
        DWORD length = 0;
        const LONG rv = SCardControl(card_, code, command.data(), static_cast<DWORD>(command.size()), buffer,
                                     sizeof buffer, &length);
        if (rv == SCARD_E_NOT_TRANSACTED || rv == SCARD_E_UNSUPPORTED_FEATURE) {
            return PcscResult::Failed;  // the driver refuses escape: the reader is fine
        }
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        response.assign(buffer, buffer + std::min<DWORD>(length, sizeof buffer));
        return PcscResult::Ok;
    }

    PcscResult GetAttrib(ReaderAttribute attribute, std::vector<uint8_t>& value) override {
        value.clear();
        if (!hasCard_) {
            return PcscResult::NoCard;
        }
        const DWORD id =
            attribute == ReaderAttribute::VendorName ? SCARD_ATTR_VENDOR_NAME : SCARD_ATTR_VENDOR_IFD_VERSION;
        BYTE buffer[256];
        DWORD length = sizeof buffer;
        const LONG rv = SCardGetAttrib(card_, id, buffer, &length);
        if (rv != SCARD_S_SUCCESS) {
            return FromPcsc(rv);
        }
        value.assign(buffer, buffer + std::min<DWORD>(length, sizeof buffer));
        return PcscResult::Ok;
    }

    PcscResult Disconnect(Disposition disposition) override {
        if (!hasCard_) {
            return PcscResult::Ok;
        }
        hasCard_ = false;
        const DWORD how = disposition == Disposition::Leave   ? SCARD_LEAVE_CARD
                          : disposition == Disposition::Reset ? SCARD_RESET_CARD
                                                              : SCARD_UNPOWER_CARD;
        return FromPcsc(SCardDisconnect(card_, how));
    }

    PcscResult BeginTransaction() override {
        return hasCard_ ? FromPcsc(SCardBeginTransaction(card_)) : PcscResult::NoCard;
    }

    PcscResult EndTransaction() override {
        return hasCard_ ? FromPcsc(SCardEndTransaction(card_, SCARD_LEAVE_CARD)) : PcscResult::NoCard;
    }

private:
    SCARDCONTEXT context_ = 0;
    bool hasContext_ = false;
    SCARDHANDLE card_ = 0;
    bool hasCard_ = false;
    DWORD protocol_ = 0;
};

}  // namespace

std::unique_ptr<Transport> MakePcscliteTransport() { return std::make_unique<PcscliteTransport>(); }

}  // namespace pcsc
