// SPDX-License-Identifier: Apache-2.0
// A host that frames ISO/IEC 14443-4 itself, through libnfc with easy
// framing off (InCommunicateThru), against a DESFire EV1 on the virtual
// PN532: it asks for small frames in its RATS and sends its commands in
// small chained blocks, so both sides chain, and gets the answers a host
// that leaves the blocks to the chip (InDataExchange) gets.
#include <gtest/gtest.h>
#include <nfc/nfc.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/nfc/virtual_pn532.h"
#include "tests/support/hex_bytes.h"

namespace nfc_test {
namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::Hex;

constexpr int kTimeoutMs = 1000;

// One libnfc device on one virtual PN532, closed with it.
class Device {
public:
    explicit Device(const VirtualPn532& pn532) {
        nfc_init(&context_);
        if (context_ != nullptr) device_ = nfc_open(context_, pn532.Connstring().c_str());
    }
    ~Device() {
        if (device_ != nullptr) nfc_close(device_);
        if (context_ != nullptr) nfc_exit(context_);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    nfc_device* Get() const { return device_; }

    std::optional<Bytes> Transceive(const Bytes& frame) {
        uint8_t answer[264];
        const int n = nfc_initiator_transceive_bytes(device_, frame.data(), frame.size(), answer, sizeof answer,
                                                     kTimeoutMs);
        if (n < 0) return std::nullopt;
        return Bytes(answer, answer + n);
    }

private:
    nfc_context* context_ = nullptr;
    nfc_device* device_ = nullptr;
};

// The reader's side of ISO/IEC 14443-4 over raw frames: I-blocks of at most
// chunk bytes of INF, chained; the card's chained answer collected with
// R(ACK)s; the reader's block number rules (start at 0, toggle on each
// I-block or R(ACK) of the current number).
class BlockHost {
public:
    BlockHost(Device& device, size_t chunk) : device_(device), chunk_(chunk) {}

    std::optional<Bytes> Exchange(const Bytes& apdu) {
        std::optional<Bytes> block;
        for (size_t at = 0;;) {
            const size_t n = std::min(chunk_, apdu.size() - at);
            const bool more = at + n < apdu.size();
            Bytes frame{static_cast<uint8_t>(0x02 | blockNumber_ | (more ? 0x10 : 0))};
            frame.insert(frame.end(), apdu.begin() + static_cast<std::ptrdiff_t>(at),
                         apdu.begin() + static_cast<std::ptrdiff_t>(at + n));
            block = device_.Transceive(frame);
            at += n;
            if (!block || !more) break;
            if (*block != Bytes{static_cast<uint8_t>(0xA2 | blockNumber_)}) return std::nullopt;
            ++chainedSent_;
            blockNumber_ ^= 1;
        }
        Bytes response;
        while (block && !block->empty() && ((*block)[0] & 0xE2) == 0x02 && ((*block)[0] & 1) == blockNumber_) {
            response.insert(response.end(), block->begin() + 1, block->end());
            blockNumber_ ^= 1;
            if (((*block)[0] & 0x10) == 0) return response;
            ++chainedReceived_;
            block = device_.Transceive({static_cast<uint8_t>(0xA2 | blockNumber_)});
        }
        return std::nullopt;  // silence, or a block the rules do not allow
    }

    int ChainedSent() const { return chainedSent_; }
    int ChainedReceived() const { return chainedReceived_; }

private:
    Device& device_;
    size_t chunk_;
    uint8_t blockNumber_ = 0;
    int chainedSent_ = 0;
    int chainedReceived_ = 0;
};

// Wrapped commands of a session on a DESFire as delivered: the version, an
// application with a 48-byte file, 40 bytes written and read back.
std::vector<Bytes> Session() {
    Bytes data(40);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    Bytes write = testing_support::Bytes("90 3D 00 00 2F 01 000000 280000");
    write.insert(write.end(), data.begin(), data.end());
    write.push_back(0x00);
    return {
        testing_support::Bytes("90 60 00 00 00"),
        testing_support::Bytes("90 AF 00 00 00"),
        testing_support::Bytes("90 AF 00 00 00"),
        testing_support::Bytes("90 CA 00 00 05 010203 0F 01 00"),
        testing_support::Bytes("90 5A 00 00 03 010203 00"),
        testing_support::Bytes("90 CD 00 00 07 01 00 EEEE 300000 00"),
        write,
        testing_support::Bytes("90 BD 00 00 07 01 000000 280000 00"),
    };
}

TEST(RawBlocks, ChainedBothWaysTheCardAnswersAsThroughTheChip) {
    const auto session = Session();

    // The chip frames the blocks: InDataExchange.
    std::vector<std::string> throughTheChip;
    {
        VirtualPn532 pn532("desfire-ev1-4k");
        Device device(pn532);
        ASSERT_NE(device.Get(), nullptr);
        ASSERT_GE(nfc_initiator_init(device.Get()), 0);
        nfc_target target{};
        ASSERT_EQ(nfc_initiator_select_passive_target(device.Get(), {NMT_ISO14443A, NBR_106}, nullptr, 0, &target), 1);
        for (const Bytes& apdu : session) {
            const auto answer = device.Transceive(apdu);
            ASSERT_TRUE(answer) << Hex(apdu) << ": " << nfc_strerror(device.Get());
            throughTheChip.push_back(Hex(*answer));
        }
    }

    // The host frames them: no automatic RATS, no easy framing.
    VirtualPn532 pn532("desfire-ev1-4k");
    Device device(pn532);
    ASSERT_NE(device.Get(), nullptr);
    ASSERT_GE(nfc_initiator_init(device.Get()), 0);
    ASSERT_GE(nfc_device_set_property_bool(device.Get(), NP_AUTO_ISO14443_4, false), 0);
    nfc_target target{};
    ASSERT_EQ(nfc_initiator_select_passive_target(device.Get(), {NMT_ISO14443A, NBR_106}, nullptr, 0, &target), 1);
    const size_t atsLength = target.nti.nai.szAtsLen;  // libnfc's target is packed: read, not bound
    EXPECT_EQ(atsLength, 0u) << "listed without RATS";
    ASSERT_GE(nfc_device_set_property_bool(device.Get(), NP_EASY_FRAMING, false), 0);
    const auto ats = device.Transceive({0xE0, 0x00});  // FSDI 0: frames of 16 bytes
    ASSERT_TRUE(ats) << nfc_strerror(device.Get());
    EXPECT_EQ(Hex(*ats), "06 75 77 81 02 80");

    BlockHost host(device, 6);
    for (size_t i = 0; i < session.size(); ++i) {
        SCOPED_TRACE(Hex(session[i]));
        const auto answer = host.Exchange(session[i]);
        ASSERT_TRUE(answer) << nfc_strerror(device.Get());
        EXPECT_EQ(Hex(*answer), throughTheChip[i]);
    }
    EXPECT_EQ(throughTheChip[2], "04 52 7B 1A E2 4C 80 54 4C 56 52 4E 12 26 91 00") << "the third version frame";
    Bytes read(session[6].begin() + 12, session[6].end() - 1);  // the data written
    read.insert(read.end(), {0x91, 0x00});
    EXPECT_EQ(throughTheChip.back(), Hex(read)) << "the file reads back as written";
    EXPECT_GT(host.ChainedSent(), 0) << "the host chained its commands";
    EXPECT_GT(host.ChainedReceived(), 0) << "the card chained its answers";
}

}  // namespace
}  // namespace nfc_test
