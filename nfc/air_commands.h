// SPDX-License-Identifier: Apache-2.0
// The card commands the library sends through libnfc, each in the framing it
// needs: a short frame (REQA) as raw bits with no CRC, HLTA and RATS as raw
// frames whose CRC the chip adds, and the MIFARE and ISO/IEC 14443-4
// exchanges through the chip's own target handling (InDataExchange).
//
// Each returns libnfc's result: the byte (or bit) count, or a negative
// libnfc error code.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct nfc_device;

namespace nfc_reader {

// Every exchange with a card gives up after this long (never 0: libnfc
// would wait for ever on a silent device).
inline constexpr int kCardTimeoutMs = 300;

// The framing the device was last set to, so that an exchange in the same
// framing as the one before costs no property calls. Forget it when the
// device is opened again.
struct FramingState {
    int current = -1;  // none known
};

// REQA (0x26, 7 bits); the ATQA, least significant byte first, in atqa.
int SendReqa(nfc_device& device, FramingState& framing, uint8_t atqa[2]);
// WUPA (0x52, 7 bits): as REQA, and a halted card answers too.
int SendWupa(nfc_device& device, FramingState& framing, uint8_t atqa[2]);
// HLTA (50 00 + CRC). A halted card does not answer: NFC_ERFTRANS is success.
int SendHlta(nfc_device& device, FramingState& framing);
// RATS (E0 80 + CRC: FSDI 8, frames of up to 256 bytes; CID 0); the ATS,
// length byte first.
int SendRats(nfc_device& device, FramingState& framing, std::vector<uint8_t>& ats);
// S(DESELECT) (C2 + CRC) as a raw frame: the card halts and answers C2. Sent
// raw, the chip keeps its target, so that a card woken again with raw
// frames is still the target its exchanges go to.
int SendDeselect(nfc_device& device, FramingState& framing);
// Anticollision and select at each cascade level as raw frames, for a card
// a WUPA has just made ready: the chip's own select starts with REQA, which
// a card woken from halt takes as unexpected (and halts again). The UID
// (without cascade tags) and the SAK of the selected card.
int SelectReadyCard(nfc_device& device, FramingState& framing, std::vector<uint8_t>& uid, uint8_t& sak);
// Bytes to the selected target through the chip (MIFARE commands, APDUs).
int ExchangeThroughChip(nfc_device& device, FramingState& framing, std::span<const uint8_t> command, std::vector<uint8_t>& answer);

}  // namespace nfc_reader
