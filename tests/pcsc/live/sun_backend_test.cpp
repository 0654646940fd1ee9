// SPDX-License-Identifier: Apache-2.0
// A SUN backend's view of ntag424-dna, end to end through a private pcscd
// and the virtual reader (sun_scenario.h): personalised over PC/SC, read at
// two taps without authentication, each URL checked by a backend written
// from NXP's application note; the counter rises by one per tap.
#include <gtest/gtest.h>
#include <winscard.h>

#include <array>
#include <string>
#include <vector>

#include "testbed/pcsc_fixture.h"
#include "tests/pcsc/live/sun_scenario.h"

namespace {

using ntag424_test::Bytes;
using pcsc_support::PcscFixture;
using pcsc_support::PcscFixtureOptions;

// One PC/SC connection to the fixture's reader.
class Connection {
public:
    explicit Connection(const std::string& reader) {
        status_ = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        if (status_ == SCARD_S_SUCCESS) {
            status_ = SCardConnect(context_, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &card_,
                                   &protocol_);
        }
    }
    ~Connection() {
        if (card_ != 0) {
            SCardDisconnect(card_, SCARD_UNPOWER_CARD);
        }
        if (context_ != 0) {
            SCardReleaseContext(context_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    LONG Status() const { return status_; }
    Bytes Atr() {
        std::array<BYTE, MAX_ATR_SIZE> atr{};
        DWORD length = atr.size();
        DWORD state = 0;
        DWORD protocol = 0;
        SCardStatus(card_, nullptr, nullptr, &state, &protocol, atr.data(), &length);
        return Bytes(atr.begin(), atr.begin() + length);
    }
    Bytes Transmit(const Bytes& apdu) {
        std::array<BYTE, 300> response{};
        DWORD length = response.size();
        const LONG rc = SCardTransmit(card_, SCARD_PCI_T1, apdu.data(), static_cast<DWORD>(apdu.size()), nullptr,
                                      response.data(), &length);
        return rc == SCARD_S_SUCCESS ? Bytes(response.begin(), response.begin() + length) : Bytes{};
    }
    // The tag leaves the field and comes back: the reader powers it afresh.
    bool Tap() {
        DWORD protocol = 0;
        return SCardReconnect(card_, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, SCARD_UNPOWER_CARD, &protocol) ==
               SCARD_S_SUCCESS;
    }

private:
    LONG status_ = SCARD_F_UNKNOWN_ERROR;
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
};

TEST(Ntag424SunOverPcsc, BackendVerifiesEachTapAndTheCounterRisesByOne) {
    PcscFixture fixture;
    PcscFixtureOptions options;
    options.card = "ntag424-dna";
    ASSERT_TRUE(fixture.Start(options)) << fixture.Error();
    {
        Connection c(fixture.ReaderName());
        ASSERT_EQ(c.Status(), SCARD_S_SUCCESS);
        EXPECT_EQ(c.Atr(), (Bytes{0x3B, 0x81, 0x80, 0x01, 0x80, 0x80}));
        sun_scenario::PersonaliseThenVerifyTwoTaps([&](const Bytes& apdu) { return c.Transmit(apdu); },
                                                   [&] { return c.Tap(); });
    }
    fixture.Stop();
}

}  // namespace
