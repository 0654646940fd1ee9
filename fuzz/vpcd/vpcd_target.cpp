// SPDX-License-Identifier: Apache-2.0
// The virtual reader's vpcd side as pcscd's vpcd driver talks to it: a TCP
// stream of length-prefixed messages (vreader/vpcd_connection), each one a
// control code or a command APDU for the reader's firmware and the card
// model behind it (vreader/vpcd_session), optionally through the hostile
// mode (vreader/hostile_answers).
//
// The input picks the card, whether the firmware takes the vendor commands,
// the hostile mode, and the messages: control codes (known and unknown),
// APDUs of any length (none included), and raw bytes (a length that lies, a
// message cut short). The target plays vpcd on a loopback connection: it
// sends the messages, closes its side, lets the virtual reader serve until
// it sees the end, and reads every answer. Promises:
// - the session ends cleanly when vpcd closes, whatever came before;
// - the answers are whole messages, and a second firmware handed the same
//   messages directly gives the same answers: the connection neither drops,
//   splits nor merges a message;
// - with well-formed messages only, exactly the ATR requests and the APDUs
//   are answered;
// - an ATR starts with 3B and its check byte is right; an honest APDU answer
//   ends with a status word (the vendor firmware-version text excepted, and
//   a DESFire's answer to a command in its native framing, which carries its
//   status first) and fits a short APDU's response; a hostile one is
//   malformed as that mode says.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/native_answers.h"
#include "sim/model/card_factory.h"
#include "card/card_kinds.h"
#include "vreader/engine/reader_firmware.h"
#include "vreader/hostile_answers.h"
#include "vreader/vpcd_connection.h"
#include "vreader/vpcd_session.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What vpcd sends, and what the virtual reader should make of it.
struct VpcdStream {
    Bytes bytes;
    std::vector<Bytes> messages;  // the messages before any raw bytes
    bool onlyWellFormed = true;
};

void AppendMessage(VpcdStream& stream, const Bytes& message) {
    stream.bytes.push_back(static_cast<uint8_t>(message.size() >> 8));
    stream.bytes.push_back(static_cast<uint8_t>(message.size()));
    stream.bytes.insert(stream.bytes.end(), message.begin(), message.end());
    if (stream.onlyWellFormed) stream.messages.push_back(message);
}

VpcdStream BuildStream(fuzz::FuzzInput& input) {
    VpcdStream stream;
    for (int pieces = 0; !input.Empty() && pieces < 48; ++pieces) {
        switch (input.Byte() % 4) {
        case 0:
            AppendMessage(stream, {static_cast<uint8_t>(input.Byte() % 8)});  // a control code
            break;
        case 1:
        case 2: {
            const std::string apdu = input.Text(300);
            AppendMessage(stream, Bytes(apdu.begin(), apdu.end()));
            break;
        }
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

bool NeedsAnswer(const Bytes& message) { return message.size() != 1 || message[0] == vreader::kVpcdGetAtr; }

// vpcd's end of the line: a listening socket on loopback, made once.
struct Loopback {
    int listener = -1;
    uint16_t port = 0;
};

const Loopback& VpcdListener() {
    static const Loopback loopback = [] {
        Loopback l;
        l.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (l.listener < 0 || bind(l.listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(l.listener, 4) != 0 ||
            getsockname(l.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("vpcd target: no loopback listener");
            std::abort();
        }
        l.port = ntohs(address.sin_port);
        return l;
    }();
    return loopback;
}

void SendAll(int fd, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

Bytes ReceiveAll(int fd) {
    Bytes bytes;
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

// The answers as whole messages; nothing when a message is cut short.
std::optional<std::vector<Bytes>> SplitMessages(const Bytes& bytes) {
    std::vector<Bytes> messages;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 2) return std::nullopt;
        const size_t length = static_cast<size_t>(bytes[at]) << 8 | bytes[at + 1];
        if (bytes.size() - at - 2 < length) return std::nullopt;
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at + 2);
        messages.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(length));
        at += 2 + length;
    }
    return messages;
}

void CheckAtr(const Bytes& atr) {
    if (atr.empty()) return;  // an empty reader
    FUZZ_CHECK(atr.size() >= 3 && atr[0] == 0x3B, "an ATR starts with TS 3B");
    uint8_t check = 0;
    for (size_t i = 1; i < atr.size(); ++i) check ^= atr[i];
    FUZZ_CHECK(check == 0, "an ATR's check byte makes T0 to TCK XOR to zero");
}

bool VendorFirmwareVersion(const Bytes& apdu) {
    return apdu.size() >= 3 && apdu[0] == 0xFF && apdu[1] == 0x00 && apdu[2] == 0x48;
}

// A DESFire takes its own commands unwrapped too (status byte first, no
// status word); every other class than the reader's FF reaches the card.
bool MayBeNativeDesfire(const card::CardKindEntry& kind, const Bytes& apdu) {
    return fuzz::AnswersNatively(kind) && !apdu.empty() && apdu[0] != 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const auto kinds = card::CardKinds();
    const card::CardKindEntry& kindEntry = kinds[input.Byte() % kinds.size()];
    const sim::CardKind kind{kindEntry.name};
    const bool vendorCommands = input.Bool();
    const uint8_t hostileByte = input.Byte();
    const int hostileAfter = hostileByte >= 0xC0 ? hostileByte & 0x07 : -1;
    const VpcdStream stream = BuildStream(input);

    const Loopback& vpcd = VpcdListener();
    vreader::ReaderFirmware firmware(sim::MakeCard(kind), vendorCommands);
    vreader::HostileAnswers hostile(hostileAfter);
    vreader::AnswerFilter filter;
    if (hostileAfter >= 0) filter = [&hostile](Bytes& answer) { hostile.Apply(answer); };

    int peer = -1;
    {
        vreader::VpcdConnection connection("127.0.0.1", vpcd.port);
        FUZZ_CHECK(connection.IsOpen(), "the virtual reader connects to vpcd");
        peer = accept4(vpcd.listener, nullptr, nullptr, SOCK_CLOEXEC);
        FUZZ_CHECK(peer >= 0, "vpcd accepts the virtual reader");
        SendAll(peer, stream.bytes);
        shutdown(peer, SHUT_WR);
        FUZZ_CHECK(vreader::ServeVpcd(connection, firmware, std::chrono::milliseconds(0), -1, filter),
                   "the session ends cleanly when vpcd closes");
    }  // the reader's end closes here: what it sent waits in peer's buffer
    const Bytes received = ReceiveAll(peer);
    const linger reset{1, 0};  // closed with a reset: no TIME_WAIT left per input
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(peer);

    const auto answers = SplitMessages(received);
    FUZZ_CHECK(answers.has_value(), "every answer is a whole message");

    // The same messages handed to a second firmware directly.
    vreader::ReaderFirmware direct(sim::MakeCard(kind), vendorCommands);
    vreader::HostileAnswers directHostile(hostileAfter);
    std::vector<Bytes> expected;
    for (const Bytes& message : stream.messages) {
        auto answer = vreader::HandleVpcdMessage(direct, message);
        if (!answer) continue;
        if (message.size() != 1 && hostileAfter >= 0) directHostile.Apply(*answer);
        expected.push_back(std::move(*answer));
    }
    // Raw bytes may still form messages of their own after the well-formed ones.
    FUZZ_CHECK(answers->size() >= expected.size(), "every message before the raw bytes is answered");
    if (stream.onlyWellFormed) {
        FUZZ_CHECK(answers->size() == expected.size(), "only the ATR requests and the APDUs are answered");
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK((*answers)[i] == expected[i], "the answer over the connection is the firmware's own");
    }
    size_t next = 0;
    int apdus = 0;
    for (const Bytes& message : stream.messages) {
        if (!NeedsAnswer(message)) continue;
        const Bytes& answer = (*answers)[next++];
        if (message.size() == 1) {
            CheckAtr(answer);
            continue;
        }
        if (hostileAfter < 0 || apdus++ < hostileAfter) {
            if (!VendorFirmwareVersion(message) && !MayBeNativeDesfire(kindEntry, message)) {
                FUZZ_CHECK(answer.size() >= 2, "an APDU answer ends with a status word");
            }
            FUZZ_CHECK(answer.size() <= 258, "an APDU answer fits a short APDU's response");
        } else {
            const bool cut = answer.size() <= 1;
            const bool overLong = answer.size() >= vreader::HostileAnswers::kOverLongSize;
            const bool wrongStatus = answer.size() >= 2 && answer[answer.size() - 2] == 0x6F && answer.back() == 0x00;
            FUZZ_CHECK(cut || overLong || wrongStatus, "a hostile answer is malformed as the mode says");
        }
    }
    return 0;
}
