// SPDX-License-Identifier: Apache-2.0
// The libnfc library (briskolt_nfc_core) through the real libnfc, over a
// PN532 whose answers come from the input
// (chip_answers.h): a sequence of the 25 operations runs with exact-size
// buffers (operation_sequence.h) while the chip answers each frame as the
// PN53x engine would over a card of the input's choosing, or spoils it. The
// library must hold the header's promises whatever the chip says.
//
// The chip answers in the process and in the calling thread: libnfc's
// serial port is fuzz/nfc/port_in_process.h, whose bytes pass through the
// library's answer relay, as a serial line's pass through the answer guard.
// Each input gets its own chip and reader, so the device is opened afresh
// each time; what libnfc does per open that this chip does not need is cut
// short (libnfc_shortcuts.cpp).
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "card/card_kinds.h"
#include "fuzz/nfc/chip_answers.h"
#include "fuzz/nfc/port_in_process.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/operation_sequence.h"
#include "nfc/nfc_reader.h"
#include "reader/pn53x/uart_frames.h"
#include "sim/model/card_factory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libnfc must look at no other device, and say nothing.
    setenv("LIBNFC_AUTO_SCAN", "false", 1);
    setenv("LIBNFC_INTRUSIVE_SCAN", "false", 1);
    setenv("LIBNFC_LOG_LEVEL", "0", 0);  // unless asked for
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The operations read the input from the front, the chip from the back.
    fuzz::FuzzInput operations(data, size);
    const std::vector<uint8_t> backwards(std::make_reverse_iterator(data + size), std::make_reverse_iterator(data));
    fuzz::FuzzInput chipInput(backwards.data(), backwards.size());

    const auto kinds = card::CardKinds();
    const auto card = sim::MakeCard(sim::CardKind{kinds[operations.Byte() % kinds.size()].name});
    fuzz::ChipAnswers chip(chipInput, card.get());
    // The chip answers each host frame at once: the ACK, then its answer.
    pn53x::UartFrameReader hostFrames;
    auto answer = [&](std::span<const uint8_t> hostBytes) {
        std::vector<uint8_t> bytes;
        hostFrames.Feed(hostBytes);
        while (auto frame = hostFrames.Next()) {
            if (frame->kind != pn53x::UartFrame::Kind::Info) {
                continue;  // libnfc's ACKs abort nothing here; it never sends a NACK
            }
            const auto ack = pn53x::AckFrame();
            const auto frameBytes = pn53x::InfoFrame(chip.Answer(frame->body));
            bytes.insert(bytes.end(), ack.begin(), ack.end());
            bytes.insert(bytes.end(), frameBytes.begin(), frameBytes.end());
        }
        return bytes;
    };
    nfc_reader::NfcReader reader("pn532_uart:chip-in-process",
                                 [&](const std::string&, int, std::string&) -> std::unique_ptr<nfc_reader::GuardedPort> {
                                     hostFrames = pn53x::UartFrameReader{};
                                     return std::make_unique<fuzz::PortInProcess>(answer);
                                 },
                                 /*watched=*/false);  // the chip never keeps a call waiting
    // At most 16 operations: each costs libnfc one or more frames, and the
    // corpus a 64-operation cap grew in 10 minutes reaches no more edges cut
    // to 16 (3,156 against 3,145) at 1.5 ms of CPU an input instead of 2.2.
    fuzz::RunOperationSequence(reader, operations,
                               fuzz::SequenceOptions{.honestCard = false, .nullRefusedFirst = true, .maxOperations = 16});
    return 0;
}
