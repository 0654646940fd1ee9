// SPDX-License-Identifier: Apache-2.0
// The PN532's UART frames as both sides of the line read and write them:
// what libnfc sends (wake-up fill, normal and extended frames, ACKs that
// abort, NACKs) and what a chip sends (ACK, answers, broken frames) cut into
// frames, and bodies wrapped as the chip and libnfc wrap them.
#include "reader/pn53x/uart_frames.h"

#include <gtest/gtest.h>

#include <string>

namespace pn53x {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = UartFrame::Kind;

// Each frame as text: "ACK", "NACK", "bad", or its body in hex.
std::vector<std::string> Frames(UartFrameReader& reader) {
    std::vector<std::string> frames;
    while (auto frame = reader.Next()) {
        switch (frame->kind) {
            case Kind::Ack: frames.push_back("ACK"); break;
            case Kind::Nack: frames.push_back("NACK"); break;
            case Kind::Malformed: frames.push_back("bad"); break;
            case Kind::Info: {
                std::string hex;
                for (const uint8_t byte : frame->body) {
                    static const char digits[] = "0123456789ABCDEF";
                    hex += digits[byte >> 4];
                    hex += digits[byte & 0xF];
                }
                frames.push_back(hex);
                break;
            }
        }
    }
    return frames;
}

std::vector<std::string> Frames(const Bytes& stream) {
    UartFrameReader reader;
    reader.Feed(stream);
    return Frames(reader);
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
const Bytes kAck{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00};
const Bytes kNack{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};

TEST(UartFrameReader, CutsFramesOutOfWhatTheLineCarries) {
    const Bytes wakeUp = Concat({{0x55, 0x55}, Bytes(14, 0x00)});
    Bytes badChecksum = kGetFirmware;
    badChecksum[7] ^= 1;
    const Bytes extended = Concat({{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0xFE}, {0xD4, 0x02, 0x2A, 0x00}});
    Bytes badExtendedLength = extended;
    badExtendedLength[7] ^= 1;
    // A body longer than the chip's buffer, in the extended form.
    const Bytes tooLong{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x09, 0xF6};
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::string> frames;
    } cases[] = {
        {"wake-up fill then a frame", Concat({wakeUp, kSamConfiguration}), {"D41401"}},
        {"two frames in one read, an abort between", Concat({kSamConfiguration, kAck, kGetFirmware}),
         {"D41401", "ACK", "D402"}},
        {"a NACK", Concat({kNack, kGetFirmware}), {"NACK", "D402"}},
        {"a bad data checksum spoils only its frame", Concat({badChecksum, kGetFirmware}), {"bad", "D402"}},
        {"extended frame", extended, {"D402"}},
        {"a bad extended length checksum", Concat({badExtendedLength, kGetFirmware}), {"bad", "D402"}},
        {"a body past 264 bytes", Concat({tooLong, kGetFirmware}), {"bad", "D402"}},
        {"an empty body", Concat({{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}, kGetFirmware}), {"bad", "D402"}},
        // 00 FF 00 00 is no header: the frame starting in its last bytes is found.
        {"a false start code just before a frame", Concat({{0x00, 0xFF}, kGetFirmware}), {"bad", "D402"}},
        {"half a frame waits for the rest", Bytes(kGetFirmware.begin(), kGetFirmware.begin() + 6), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Frames(c.stream), c.frames) << c.name;
    }
}

// Byte by byte: nothing until the data checksum, then the frame (the
// postamble is not waited for).
TEST(UartFrameReader, AFrameSplitAcrossReadsIsWhole) {
    UartFrameReader reader;
    const size_t checksumAt = kSamConfiguration.size() - 2;
    for (size_t i = 0; i < checksumAt; ++i) {
        reader.Feed(Bytes{kSamConfiguration[i]});
        EXPECT_FALSE(reader.Next().has_value()) << i;
    }
    reader.Feed(Bytes{kSamConfiguration[checksumAt]});
    EXPECT_EQ(Frames(reader), std::vector<std::string>{"D41401"});
}

TEST(InfoFrame, WrapsAsBothSidesDo) {
    EXPECT_EQ(AckFrame(), kAck);
    EXPECT_EQ(InfoFrame(Bytes{0x7F}), (Bytes{0x00, 0x00, 0xFF, 0x01, 0xFF, 0x7F, 0x81, 0x00}));  // error frame
    EXPECT_EQ(InfoFrame(Bytes{0xD5, 0x15}), (Bytes{0x00, 0x00, 0xFF, 0x02, 0xFE, 0xD5, 0x15, 0x16, 0x00}));
    // 254 bytes is the last normal frame, as libnfc writes them; 255 goes extended.
    EXPECT_EQ(InfoFrame(Bytes(254, 0x01))[3], 0xFE);
    const Bytes longest(255, 0x01);
    const Bytes frame = InfoFrame(longest);
    ASSERT_EQ(frame.size(), 255u + 10u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x01}));
    EXPECT_EQ(frame[263], static_cast<uint8_t>(0x100 - 255));
    // What one side wraps, the other cuts out whole again.
    UartFrameReader reader;
    reader.Feed(frame);
    const auto read = reader.Next();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind, Kind::Info);
    EXPECT_EQ(read->body, longest);
}

}  // namespace
}  // namespace pn53x
