// SPDX-License-Identifier: Apache-2.0
// The virtual reader behind a private pcscd: how long PcscFixture::Start
// takes (pcscd up, virtual reader connected, card present), and the round
// trip of one APDU through pcscd, vpcd and telvorin-vreader. Prints figures.
#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "testbed/pcsc_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Mean time of count transmits of apdu, in ms; negative on failure.
double TimeTransmits(SCARDHANDLE card, const std::vector<BYTE>& apdu, int count) {
    BYTE response[258];
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        DWORD length = sizeof response;
        if (SCardTransmit(card, SCARD_PCI_T1, apdu.data(), static_cast<DWORD>(apdu.size()), nullptr, response,
                          &length) != SCARD_S_SUCCESS ||
            length < 2 || response[length - 2] != 0x90) {
            std::fprintf(stderr, "transmit %d failed\n", i);
            return -1;
        }
    }
    return Ms(Clock::now() - start) / count;
}

}  // namespace

int main() {
    constexpr int kStarts = 5;
    constexpr int kTransmits = 1000;
    std::vector<double> starts;
    for (int i = 0; i < kStarts; ++i) {
        pcsc_support::PcscFixture fixture;
        const auto begin = Clock::now();
        if (!fixture.Start()) {
            std::fprintf(stderr, "fixture: %s\n", fixture.Error().c_str());
            return 1;
        }
        starts.push_back(Ms(Clock::now() - begin));
    }
    std::sort(starts.begin(), starts.end());
    std::printf("PcscFixture::Start, %d runs: min %.0f ms, median %.0f ms, max %.0f ms\n", kStarts, starts.front(),
                starts[kStarts / 2], starts.back());

    pcsc_support::PcscFixtureOptions options;
    options.card = "classic1k";
    pcsc_support::PcscFixture fixture;
    if (!fixture.Start(options)) {
        std::fprintf(stderr, "fixture: %s\n", fixture.Error().c_str());
        return 1;
    }
    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS ||
        SCardConnect(context, fixture.ReaderName().c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &card,
                     &protocol) != SCARD_S_SUCCESS) {
        std::fprintf(stderr, "cannot connect to the card\n");
        return 1;
    }
    const std::vector<BYTE> getUid{0xFF, 0xCA, 0x00, 0x00, 0x00};
    const std::vector<BYTE> loadKey{0xFF, 0x82, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<BYTE> auth{0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, 0x04, 0x60, 0x00};
    const std::vector<BYTE> read{0xFF, 0xB0, 0x00, 0x04, 0x10};
    const std::vector<BYTE> directRead{0xFF, 0x00, 0x00, 0x00, 0x05, 0xD4, 0x40, 0x01, 0x30, 0x04};
    TimeTransmits(card, loadKey, 1);
    TimeTransmits(card, auth, 1);
    std::printf("SCardTransmit GET DATA (UID), %d calls: %.3f ms each\n", kTransmits,
                TimeTransmits(card, getUid, kTransmits));
    std::printf("SCardTransmit READ BINARY (16 bytes), %d calls: %.3f ms each\n", kTransmits,
                TimeTransmits(card, read, kTransmits));
    std::printf("SCardTransmit direct transmit InDataExchange READ, %d calls: %.3f ms each\n", kTransmits,
                TimeTransmits(card, directRead, kTransmits));
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    fixture.Stop();

    // --latency-ms: what a USB reader's round trip adds, as the tests' fixture can ask for it.
    options.latencyMs = 5;
    if (!fixture.Start(options) ||
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS ||
        SCardConnect(context, fixture.ReaderName().c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &card,
                     &protocol) != SCARD_S_SUCCESS) {
        std::fprintf(stderr, "latency run: %s\n", fixture.Error().c_str());
        return 1;
    }
    std::printf("SCardTransmit GET DATA with --latency-ms 5, 100 calls: %.3f ms each\n",
                TimeTransmits(card, getUid, 100));
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    return 0;
}
