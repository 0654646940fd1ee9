// SPDX-License-Identifier: Apache-2.0
// The reader's own functions: firmware version, buzzer, LED (a PC/SC reader
// has no user EEPROM: the core's NOT_SUPPORTED). They need no card: with
// none, they go through the escape channel of a direct connection where the
// driver allows it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "pcsc/pcsc_reader.h"
#include "reader/pcsc_storage/storage_apdu.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

using namespace pcsc_storage;

// Durations in the vendor command's 100 ms units, rounded up, at most 255.
uint8_t Tenths(int32_t ms) { return static_cast<uint8_t>((std::min<int32_t>(ms, 0xFF * 100) + 99) / 100); }

constexpr uint8_t kBuzzerOff = 0x00;
constexpr uint8_t kBuzzerDuringT1 = 0x01;
constexpr uint8_t kLedMasks = 0x0C;  // update both the red and the green LED

// SCARD_ATTR_VENDOR_IFD_VERSION: a DWORD 0xMMmmbbbb in host order
// (little-endian here); the CCID driver gives the USB bcdDevice there
// (MM.mm in BCD, build 0), so 03 47 reads "3.47". A build number is added
// when there is one.
std::string IfdVersionText(std::span<const uint8_t> number) {
    const uint32_t v = number[0] | (number[1] << 8) | (number[2] << 16) | (uint32_t{number[3]} << 24);
    char text[32];
    std::snprintf(text, sizeof text, "%X.%02X", static_cast<unsigned>(v >> 24), static_cast<unsigned>((v >> 16) & 0xFF));
    std::string out(text);
    if ((v & 0xFFFF) != 0) {
        out += "." + std::to_string(v & 0xFFFF);
    }
    return out;
}

}  // namespace

// The vendor text (probed at connection, or asked through escape with no
// card), else "<vendor> <M.mm>" from the reader's attributes; cut to the
// buffer.
ReaderStatus PcscReader::WireFirmware(std::string& text) {
    if (!conn_.IsOpen() && FieldOn() && conn_.Open(Disposition::Leave) != BRISKOLT_OK) {
        ForgetCard();  // no card to connect through: the reader's attributes may still answer
    }
    if (conn_.IsOpen() && !conn_.Caps().firmware.empty()) {
        text = conn_.Caps().firmware;
        return BRISKOLT_OK;
    }
    if (!conn_.IsOpen()) {
        std::vector<uint8_t> response;
        if (conn_.Escape(FirmwareText(), response, false) == BRISKOLT_OK) {
            if (auto escaped = FirmwareTextOf(response)) {
                text = std::move(*escaped);
                return BRISKOLT_OK;
            }
        }
    }
    std::vector<uint8_t> name;
    std::vector<uint8_t> number;
    const ReaderStatus s = conn_.Attribute(ReaderAttribute::VendorName, name);
    if (s != BRISKOLT_OK) {
        // pcscd and the reader answer; only the attribute is missing.
        return s == BRISKOLT_PCSC_TRANSPORT || s == BRISKOLT_NO_CARD ? BRISKOLT_NOT_SUPPORTED : Track(s);
    }
    text.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t{0}));
    if (conn_.Attribute(ReaderAttribute::VendorVersion, number) == BRISKOLT_OK && number.size() >= 4) {
        text += " " + IfdVersionText(number);
    }
    return text.empty() ? BRISKOLT_NOT_SUPPORTED : BRISKOLT_OK;
}

// Through the card's connection (made when a card is there), else escape.
ReaderStatus PcscReader::ReaderCommand(std::span<const uint8_t> command, Answer& answer) {
    if (!conn_.IsOpen() && FieldOn()) {
        const ReaderStatus presence = conn_.CheckPresence();
        if (presence == BRISKOLT_OK) {
            if (const ReaderStatus s = conn_.Open(Disposition::Leave); s != BRISKOLT_OK) {
                return Track(s);
            }
        } else if (presence != BRISKOLT_NO_CARD) {
            return presence;
        }
    }
    if (conn_.IsOpen()) {
        if (!conn_.Caps().vendor) {
            return BRISKOLT_NOT_SUPPORTED;
        }
        return Track(conn_.Exchange(command, answer));
    }
    std::vector<uint8_t> response;
    if (const ReaderStatus s = conn_.Escape(command, response, true); s != BRISKOLT_OK) {
        // Power down ended the card's connection: that is what keeps the
        // reader out of reach, not an empty field.
        return s == BRISKOLT_NO_CARD && !FieldOn() ? BRISKOLT_POWERED_DOWN : s;
    }
    const auto split = SplitResponse(response);
    answer.data = split->data;
    answer.sw = split->sw;
    return BRISKOLT_OK;
}

// FF 00 40 P2 04 T1 T2 N LB; the reader answers 90 LL (the LED state).
ReaderStatus PcscReader::VendorBuzzerLed(uint8_t p2, uint8_t t1, uint8_t t2, uint8_t repeat, uint8_t buzzer) {
    Answer a;
    if (const ReaderStatus s = ReaderCommand(LedBuzzer(p2, t1, t2, repeat, buzzer), a); s != BRISKOLT_OK) {
        return s;
    }
    return IsLedState(a.sw) ? BRISKOLT_OK : DecodeStatusWord(a.sw, CommandKind::Vendor);
}

ReaderStatus PcscReader::WireBeep(int32_t durationMs) {
    return VendorBuzzerLed(0x00, Tenths(durationMs), 0x00, durationMs > 0 ? 1 : 0, kBuzzerDuringT1);
}

ReaderStatus PcscReader::WireBeepRepeat(uint8_t count, int32_t onMs, int32_t offMs) {
    return VendorBuzzerLed(0x00, Tenths(onMs), Tenths(offMs), count, kBuzzerDuringT1);
}

// value bit 0 red, bit 1 green, as the vendor's final LED state; "off"
// switches both off.
ReaderStatus PcscReader::WireLed(bool on, int32_t value) {
    const auto state = static_cast<uint8_t>(on ? (value & 0x03) : 0);
    return VendorBuzzerLed(static_cast<uint8_t>(kLedMasks | state), 0x00, 0x00, 0x00, kBuzzerOff);
}

}  // namespace pcsc
