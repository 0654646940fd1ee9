// SPDX-License-Identifier: Apache-2.0
// The PN532 serial framing of the virtual reader: what libnfc sends (wake-up
// fill, normal and extended frames, ACKs that abort, NACKs) cut into host
// frames, and answers wrapped as the chip wraps them.
#include "vreader/pty/pn532_uart_frames.h"

#include <gtest/gtest.h>

namespace vreader {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> Frames(const Bytes& stream) {
    Pn532UartDeframer deframer;
    deframer.Feed(stream);
    std::vector<Bytes> frames;
    while (auto frame = deframer.NextFrame()) {
        frames.push_back(*frame);
    }
    return frames;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const Bytes kSamConfiguration{0x00, 0x00, 0xFF, 0x03, 0xFD, 0xD4, 0x14, 0x01, 0x17, 0x00};
const Bytes kGetFirmware{0x00, 0x00, 0xFF, 0x02, 0xFE, 0xD4, 0x02, 0x2A, 0x00};

TEST(Pn532UartDeframer, CutsHostFramesOutOfWhatTheLineCarries) {
    const Bytes wakeUp = Concat({{0x55, 0x55}, Bytes(14, 0x00)});
    const Bytes ack{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    Bytes badChecksum = kGetFirmware;
    badChecksum[7] ^= 1;
    const Bytes extended = Concat({{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0xFE}, {0xD4, 0x02, 0x2A, 0x00}});
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    } cases[] = {
        {"wake-up fill then a frame", Concat({wakeUp, kSamConfiguration}), {{0xD4, 0x14, 0x01}}},
        {"two frames in one read, an abort between", Concat({kSamConfiguration, ack, kGetFirmware}),
         {{0xD4, 0x14, 0x01}, {0xD4, 0x02}}},
        {"a bad data checksum drops the frame", Concat({badChecksum, kGetFirmware}), {{0xD4, 0x02}}},
        {"extended frame", extended, {{0xD4, 0x02}}},
        {"half a frame waits for the rest", Bytes(kGetFirmware.begin(), kGetFirmware.begin() + 6), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Frames(c.stream), c.frames) << c.name;
    }
}

// Byte by byte: nothing until the data checksum, then the frame (the
// postamble is not waited for).
TEST(Pn532UartDeframer, AFrameSplitAcrossReadsIsWhole) {
    Pn532UartDeframer deframer;
    const size_t checksumAt = kSamConfiguration.size() - 2;
    for (size_t i = 0; i < checksumAt; ++i) {
        deframer.Feed(Bytes{kSamConfiguration[i]});
        EXPECT_FALSE(deframer.NextFrame().has_value()) << i;
    }
    deframer.Feed(Bytes{kSamConfiguration[checksumAt]});
    EXPECT_EQ(deframer.NextFrame(), (Bytes{0xD4, 0x14, 0x01}));
}

TEST(Pn532UartDeframer, ANackAsksForTheLastAnswerAgain) {
    Pn532UartDeframer deframer;
    deframer.Feed(Bytes{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});
    EXPECT_FALSE(deframer.NextFrame().has_value());
    EXPECT_TRUE(deframer.TakeResendRequest());
    EXPECT_FALSE(deframer.TakeResendRequest());
}

TEST(AnswerFrame, WrapsAsTheChipDoes) {
    EXPECT_EQ(AnswerFrame(Bytes{0x7F}), (Bytes{0x00, 0x00, 0xFF, 0x01, 0xFF, 0x7F, 0x81, 0x00}));  // error frame
    EXPECT_EQ(AnswerFrame(Bytes{0xD5, 0x15}), (Bytes{0x00, 0x00, 0xFF, 0x02, 0xFE, 0xD5, 0x15, 0x16, 0x00}));
    const Bytes big(300, 0x01);
    const Bytes frame = AnswerFrame(big);
    ASSERT_EQ(frame.size(), 300u + 10u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x2C, 0xD3}));
    EXPECT_EQ(frame[308], static_cast<uint8_t>(0x100 - 300 % 256));
    // What the chip sends, the host side cuts out whole again.
    EXPECT_EQ(Frames(frame), std::vector<Bytes>{big});
}

}  // namespace
}  // namespace vreader
