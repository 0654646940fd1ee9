// SPDX-License-Identifier: Apache-2.0
// The virtual reader's serial front end as libnfc's pn532_uart driver (or
// anyone who opens the pty) talks to it: a byte stream cut into host frames
// (reader/pn53x/uart_frames, as vreader/pty/pn532_pty_server reads them),
// each frame's body answered by the PN53x
// engine over a card model of the input's choosing.
//
// The stream is built from pieces the input picks: well-formed frames (normal
// or extended, checksums right, bodies up to the chip's 264 bytes), ACK and NACK frames, wake-up fill, and raw
// bytes (broken frames, noise). Promises:
// - how the bytes arrive does not matter: the stream fed whole and fed one
//   byte at a time gives the same frames and the same request to resend;
// - a stream of well-formed pieces only gives exactly the frames put in it,
//   in order, and a resend request exactly when it held a NACK;
// - every answer is the chip's error frame, or D5 and the command's code
//   plus one (or nothing, for the echo test), and a host frame that does not
//   start with D4 gets the error frame;
// - every answer wrapped for the host reads back as that answer (checksums
//   right, the extended form past 254 bytes);
// - the card keeps its identity.
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_input.h"
#include "reader/pn53x/pn53x.h"
#include "reader/pn53x/uart_frames.h"
#include "sim/model/card_factory.h"
#include "card/card_kinds.h"
#include "vreader/engine/pn53x_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint8_t Checksum(const Bytes& bytes, size_t from, size_t to) {
    unsigned sum = 0;
    for (size_t i = from; i < to; ++i) sum += bytes[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

// A host frame as libnfc writes it: preamble, start code, length and its
// checksum (the extended form when asked or when the body needs it), body,
// data checksum, postamble.
void AppendFrame(Bytes& stream, const Bytes& body, bool extended) {
    stream.insert(stream.end(), {0x00, 0x00, 0xFF});
    if (extended || body.size() > 0xFF) {
        stream.insert(stream.end(), {0xFF, 0xFF, static_cast<uint8_t>(body.size() >> 8),
                                     static_cast<uint8_t>(body.size())});
        stream.push_back(Checksum(stream, stream.size() - 2, stream.size()));
    } else {
        stream.push_back(static_cast<uint8_t>(body.size()));
        stream.push_back(static_cast<uint8_t>(0x100 - body.size()));
    }
    const size_t bodyStart = stream.size();
    stream.insert(stream.end(), body.begin(), body.end());
    stream.push_back(Checksum(stream, bodyStart, stream.size()));
    stream.push_back(0x00);
}

struct HostStream {
    Bytes bytes;
    std::vector<Bytes> frames;  // the well-formed frames put in, in order
    bool nack = false;
    bool onlyWellFormed = true;
};

HostStream BuildStream(fuzz::FuzzInput& input) {
    HostStream stream;
    for (int pieces = 0; !input.Empty() && pieces < 32; ++pieces) {
        switch (input.Byte() % 6) {
        case 0:
        case 1: {
            Bytes body{pn53x::kHostFrame};
            const std::string rest = input.Text(pn53x::kMaxFrameBody - 1);
            body.insert(body.end(), rest.begin(), rest.end());
            AppendFrame(stream.bytes, body, input.Bool());
            stream.frames.push_back(body);
            break;
        }
        case 2:
            stream.bytes.insert(stream.bytes.end(), {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00});  // ACK
            break;
        case 3:
            stream.bytes.insert(stream.bytes.end(), {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});  // NACK
            stream.nack = true;
            break;
        case 4:
            stream.bytes.insert(stream.bytes.end(), input.Byte() % 8, 0x55);  // wake-up fill
            stream.bytes.push_back(0x00);
            break;
        default: {
            const std::string raw = input.Text(64);
            stream.bytes.insert(stream.bytes.end(), raw.begin(), raw.end());
            stream.onlyWellFormed = false;
            break;
        }
        }
    }
    return stream;
}

struct Deframed {
    std::vector<Bytes> frames;
    bool resend = false;
};

// What the virtual reader's serial loop makes of the frames it reads: host
// frames to answer, a NACK as a request to resend; ACKs (an abort) and
// malformed frames are dropped.
void Take(pn53x::UartFrameReader& reader, Deframed& out) {
    while (auto frame = reader.Next()) {
        if (frame->kind == pn53x::UartFrame::Kind::Info) out.frames.push_back(std::move(frame->body));
        if (frame->kind == pn53x::UartFrame::Kind::Nack) out.resend = true;
    }
}

Deframed DeframeWhole(const Bytes& stream) {
    pn53x::UartFrameReader reader;
    Deframed out;
    reader.Feed(stream);
    Take(reader, out);
    return out;
}

Deframed DeframeByteByByte(const Bytes& stream) {
    pn53x::UartFrameReader reader;
    Deframed out;
    for (const uint8_t byte : stream) {
        reader.Feed(std::span<const uint8_t>(&byte, 1));
        Take(reader, out);
    }
    return out;
}

// The host's reading of one answer frame: its body, or nothing when the
// frame is not exactly one well-formed frame.
std::optional<Bytes> ReadAnswerFrame(const Bytes& frame) {
    if (frame.size() < 6 || frame[0] != 0x00 || frame[1] != 0x00 || frame[2] != 0xFF) return std::nullopt;
    size_t length = frame[3];
    size_t header = 5;
    if (frame[3] == 0xFF && frame[4] == 0xFF) {
        if (frame.size() < 9 || Checksum(frame, 5, 7) != frame[7]) return std::nullopt;
        length = static_cast<size_t>(frame[5]) << 8 | frame[6];
        header = 8;
    } else if (static_cast<uint8_t>(frame[3] + frame[4]) != 0) {
        return std::nullopt;
    }
    if (frame.size() != header + length + 2 || frame.back() != 0x00) return std::nullopt;
    if (Checksum(frame, header, header + length) != frame[header + length]) return std::nullopt;
    return Bytes(frame.begin() + static_cast<std::ptrdiff_t>(header),
                 frame.begin() + static_cast<std::ptrdiff_t>(header + length));
}

void CheckAnswer(const Bytes& frame, const Bytes& answer) {
    if (frame[0] != pn53x::kHostFrame) {
        FUZZ_CHECK(answer == Bytes{pn53x::kErrorFrame}, "a frame that is not the host's gets the error frame");
        return;
    }
    const bool errorFrame = answer == Bytes{pn53x::kErrorFrame};
    const bool chipAnswer = answer.size() >= 2 && answer[0] == pn53x::kChipFrame && frame.size() >= 2 &&
                            answer[1] == pn53x::AnswerCode(frame[1]);
    const bool silent = answer.empty() && frame.size() >= 2 && frame[1] == pn53x::kDiagnose;
    FUZZ_CHECK(errorFrame || chipAnswer || silent, "an answer is D5 and the command's code plus one, or 7F");
    if (!answer.empty()) {
        const auto wrapped = ReadAnswerFrame(pn53x::InfoFrame(answer));
        FUZZ_CHECK(wrapped && *wrapped == answer, "an answer frame reads back as its body");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const auto kinds = card::CardKinds();
    const sim::CardKind kind{kinds[input.Byte() % kinds.size()].name};
    const auto card = sim::MakeCard(kind);
    const sim::CardIdentity identity = card ? card->Identity() : sim::CardIdentity{};
    vreader::Pn53xEngine engine(card.get());

    const HostStream stream = BuildStream(input);
    const Deframed whole = DeframeWhole(stream.bytes);
    const Deframed bytewise = DeframeByteByByte(stream.bytes);
    FUZZ_CHECK(whole.frames == bytewise.frames, "the same frames however the bytes arrive");
    FUZZ_CHECK(whole.resend == bytewise.resend, "the same resend request however the bytes arrive");
    if (stream.onlyWellFormed) {
        FUZZ_CHECK(whole.frames == stream.frames, "well-formed frames come out as they went in");
        FUZZ_CHECK(whole.resend == stream.nack, "a resend request exactly when a NACK came");
    }

    for (const Bytes& frame : whole.frames) {
        FUZZ_CHECK(!frame.empty(), "no empty frame body");
        CheckAnswer(frame, engine.Handle(frame));
    }
    if (card) {
        FUZZ_CHECK(card->Identity().uid == identity.uid && card->Identity().sak == identity.sak &&
                       card->Identity().atqa == identity.atqa,
                   "the card keeps its identity");
    }
    return 0;
}
