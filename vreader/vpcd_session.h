// SPDX-License-Identifier: Apache-2.0
// What the virtual card does with each message from vpcd: a 1-byte message
// is a control code (power off, power on, reset, ATR request), a longer one
// a command APDU for the reader's firmware.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vreader/engine/reader_firmware.h"
#include "vreader/vpcd_connection.h"

namespace vreader {

enum VpcdControl : uint8_t {
    kVpcdPowerOff = 0x00,
    kVpcdPowerOn = 0x01,
    kVpcdReset = 0x02,
    kVpcdGetAtr = 0x04,
};

// The answer to send back, if any (only the ATR request and APDUs are answered).
std::optional<std::vector<uint8_t>> HandleVpcdMessage(ReaderFirmware& firmware, std::span<const uint8_t> message);

// What may happen to each APDU's answer before it is sent (the hostile mode).
using AnswerFilter = std::function<void(std::vector<uint8_t>&)>;

// Called once, when pcscd holds the card: it powered the card up and has its
// ATR (the ATR answered after the first power-on), which is when pcscd marks
// the card present for its clients; for an empty reader, once pcscd asked for
// an ATR and got none.
using ReadyCallback = std::function<void()>;

// Serves vpcd until it closes the connection (true), stopFd becomes readable
// (true), or the card leaves the field under an APDU (--leave-after-frames;
// true: the session ends as on removal), or the connection fails (false,
// connection.Error()).
// latency delays every APDU's answer, as a USB reader's round trip would.
bool ServeVpcd(VpcdConnection& connection, ReaderFirmware& firmware, std::chrono::milliseconds latency, int stopFd,
               const AnswerFilter& filter = {}, const ReadyCallback& ready = {});

}  // namespace vreader
