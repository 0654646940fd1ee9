// SPDX-License-Identifier: Apache-2.0
// A raw PC/SC client of the test itself, standing for a second program on
// the same reader: a second console, pcsc_scan, a browser's smart-card stack.
#pragma once

#include <winscard.h>

#include <string>
#include <vector>

namespace pcsc_live {

class OtherClient {
public:
    explicit OtherClient(const std::string& reader) : reader_(reader) {
        established_ = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_) == SCARD_S_SUCCESS;
    }
    ~OtherClient() {
        Release();
        if (established_) {
            SCardReleaseContext(context_);
        }
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    LONG Connect(DWORD share = SCARD_SHARE_EXCLUSIVE) {
        const LONG rv = SCardConnect(context_, reader_.c_str(), share, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                     &card_, &protocol_);
        connected_ = rv == SCARD_S_SUCCESS;
        return rv;
    }
    // One APDU; the answer with its status word, empty on a failure.
    std::vector<BYTE> Transmit(const std::vector<BYTE>& apdu, LONG& rv) {
        std::vector<BYTE> answer(258);
        DWORD length = static_cast<DWORD>(answer.size());
        rv = SCardTransmit(card_, protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1, apdu.data(),
                           static_cast<DWORD>(apdu.size()), nullptr, answer.data(), &length);
        answer.resize(rv == SCARD_S_SUCCESS ? length : 0);
        return answer;
    }
    // Resets the card and stays connected.
    LONG ReconnectWithReset() {
        return SCardReconnect(card_, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_RESET_CARD,
                              &protocol_);
    }
    LONG BeginTransaction() { return SCardBeginTransaction(card_); }
    LONG EndTransaction() { return SCardEndTransaction(card_, SCARD_LEAVE_CARD); }
    LONG Disconnect(DWORD disposition) {
        if (!connected_) {
            return SCARD_E_INVALID_HANDLE;
        }
        connected_ = false;
        return SCardDisconnect(card_, disposition);
    }
    void Release() { Disconnect(SCARD_LEAVE_CARD); }
    bool Established() const { return established_; }

private:
    std::string reader_;
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
    bool established_ = false;
    bool connected_ = false;
};

}  // namespace pcsc_live
