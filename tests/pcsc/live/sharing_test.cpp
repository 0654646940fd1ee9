// SPDX-License-Identifier: Apache-2.0
// The reader shared with other programs, through a real pcscd: a second
// program gets the card while the library is idle (between operations,
// after a Select and a Login), and a second program resetting the card
// between Login and Read gives PCSC_CARD_REMOVED, never data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>

#include "tests/pcsc/live/live_calls.h"
#include "tests/pcsc/live/live_readers.h"
#include "tests/pcsc/live/other_client.h"
#include "reader/reader_status.h"
#include "tests/support/status_text.h"

namespace pcsc_live {
namespace {

using testing_support::StatusText;

const std::vector<BYTE> kGetUid{0xFF, 0xCA, 0x00, 0x00, 0x00};

TEST(PcscSharing, ASecondProgramUsesTheCardWhileTheLibraryIsIdle) {
    LiveReaders live;
    const std::string error = live.Start({"classic1k", true});
    ASSERT_TRUE(error.empty()) << error;
    reader::ReaderApi& pcsc = live.Pcsc();
    const Outcome selected = Select().run(pcsc);
    ASSERT_EQ(selected.status, BRISKOLT_OK);
    ASSERT_EQ(Login(1, BRISKOLT_KEY_TYPE_A, kFF).run(pcsc).status, BRISKOLT_OK);

    OtherClient other(live.Fixture().ReaderName());
    ASSERT_TRUE(other.Established());
    ASSERT_EQ(other.Connect(SCARD_SHARE_SHARED), SCARD_S_SUCCESS);
    LONG rv = 0;
    const std::vector<BYTE> uid = other.Transmit(kGetUid, rv);
    ASSERT_EQ(rv, SCARD_S_SUCCESS);
    EXPECT_EQ(uid, (std::vector<BYTE>{0x3A, 0x51, 0x7C, 0x92, 0x90, 0x00}));

    // Both connected: each goes on with its own work.
    EXPECT_EQ(StatusText(Read(4).run(pcsc).status), StatusText(BRISKOLT_OK));
    EXPECT_EQ(other.Transmit(kGetUid, rv), uid);
    EXPECT_EQ(other.Disconnect(SCARD_LEAVE_CARD), SCARD_S_SUCCESS);
    EXPECT_EQ(StatusText(Read(5).run(pcsc).status), StatusText(BRISKOLT_OK));
    EXPECT_EQ(Select().run(pcsc), selected);
}

// While another program holds a transaction, pcscd keeps even a single
// exchange of the library waiting, and lets it through when the
// transaction ends: the library neither fails nor sends in between.
TEST(PcscSharing, AnotherProgramsTransactionHoldsASingleExchangeUntilItEnds) {
    LiveReaders live;
    const std::string error = live.Start({"classic1k", true});
    ASSERT_TRUE(error.empty()) << error;
    reader::ReaderApi& pcsc = live.Pcsc();
    ASSERT_EQ(Select().run(pcsc).status, BRISKOLT_OK);
    ASSERT_EQ(Login(1, BRISKOLT_KEY_TYPE_A, kFF).run(pcsc).status, BRISKOLT_OK);
    OtherClient other(live.Fixture().ReaderName());
    ASSERT_EQ(other.Connect(SCARD_SHARE_SHARED), SCARD_S_SUCCESS);
    ASSERT_EQ(other.BeginTransaction(), SCARD_S_SUCCESS);
    std::future<Outcome> read = std::async(std::launch::async, [&pcsc] { return Read(4).run(pcsc); });
    // Not a time bound: the read cannot end while the transaction is held,
    // however long this waits.
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    ASSERT_EQ(other.EndTransaction(), SCARD_S_SUCCESS);
    EXPECT_EQ(read.get(), (Outcome{BRISKOLT_OK, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}));
}

// Another program resets the card between Login and Read: the card that
// was logged in to is gone as far as this session goes.
TEST(PcscSharing, ACardResetByASecondProgramBetweenLoginAndReadIsACardRemovedNeverData) {
    LiveReaders live;
    const std::string error = live.Start({"classic1k", true});
    ASSERT_TRUE(error.empty()) << error;
    reader::ReaderApi& pcsc = live.Pcsc();
    for (const bool byDisconnect : {false, true}) {
        SCOPED_TRACE(byDisconnect ? "SCardDisconnect(SCARD_RESET_CARD)" : "SCardReconnect(SCARD_RESET_CARD)");
        ASSERT_EQ(Select().run(pcsc).status, BRISKOLT_OK);
        ASSERT_EQ(Login(1, BRISKOLT_KEY_TYPE_A, kFF).run(pcsc).status, BRISKOLT_OK);
        {
            OtherClient other(live.Fixture().ReaderName());
            ASSERT_EQ(other.Connect(SCARD_SHARE_SHARED), SCARD_S_SUCCESS);
            if (byDisconnect) {
                ASSERT_EQ(other.Disconnect(SCARD_RESET_CARD), SCARD_S_SUCCESS);
            } else {
                ASSERT_EQ(other.ReconnectWithReset(), SCARD_S_SUCCESS);
            }
        }
        std::array<uint8_t, BRISKOLT_READ_BLOCK_SIZE> data;
        data.fill(0xEE);
        EXPECT_EQ(StatusText(pcsc.MifareReadBlock(4, data.data())), StatusText(BRISKOLT_PCSC_CARD_REMOVED));
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0xEE; }));
        // Select again: nothing is read from the session that went.
        EXPECT_EQ(StatusText(pcsc.MifareReadBlock(4, data.data())), StatusText(BRISKOLT_WRONG_STATE));
        ASSERT_EQ(Select().run(pcsc).status, BRISKOLT_OK);
        ASSERT_EQ(Login(1, BRISKOLT_KEY_TYPE_A, kFF).run(pcsc).status, BRISKOLT_OK);
        EXPECT_EQ(Read(4).run(pcsc), (Outcome{BRISKOLT_OK, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}));
    }
}

// Between calls the reader's authentication is the reader's, not this
// library's: a second program that logs in to another sector replaces it,
// and the card refuses the next read of the first sector, as a reader
// shared by two programs does (pcsc/README.md).
TEST(PcscSharing, ASecondProgramsLoginBetweenCallsShowsAsNotAuthenticated) {
    LiveReaders live;
    const std::string error = live.Start({"classic1k", true});
    ASSERT_TRUE(error.empty()) << error;
    reader::ReaderApi& pcsc = live.Pcsc();
    ASSERT_EQ(Select().run(pcsc).status, BRISKOLT_OK);
    ASSERT_EQ(Login(1, BRISKOLT_KEY_TYPE_A, kFF).run(pcsc).status, BRISKOLT_OK);
    OtherClient other(live.Fixture().ReaderName());
    ASSERT_EQ(other.Connect(SCARD_SHARE_SHARED), SCARD_S_SUCCESS);
    LONG rv = 0;
    EXPECT_EQ(other.Transmit({0xFF, 0x82, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, rv),
              (std::vector<BYTE>{0x90, 0x00}));
    EXPECT_EQ(other.Transmit({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x08, 0x60, 0x00}, rv),
              (std::vector<BYTE>{0x90, 0x00}));  // sector 2
    EXPECT_EQ(StatusText(Read(4).run(pcsc).status), StatusText(BRISKOLT_NOT_AUTHENTICATED));
    EXPECT_EQ(Login(1, BRISKOLT_KEY_TYPE_A, kFF).run(pcsc).status, BRISKOLT_OK);
    EXPECT_EQ(Read(4).run(pcsc).status, BRISKOLT_OK);
}

}  // namespace
}  // namespace pcsc_live
