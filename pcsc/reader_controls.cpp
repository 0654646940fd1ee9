// The reader's own functions: firmware version, buzzer, LED (a PC/SC reader
// has no user EEPROM: the core's NOT_SUPPORTED).
#include <algorithm>
#include <array>
#include <string>

#include "pcsc/pcsc_reader.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

// Durations in the vendor command's 100 ms units, rounded up, at most 255.
uint8_t Tenths(int32_t ms) { return static_cast<uint8_t>((std::min<int32_t>(ms, 0xFF * 100) + 99) / 100); }

constexpr uint8_t kBuzzerOff = 0x00;
constexpr uint8_t kBuzzerDuringT1 = 0x01;
constexpr uint8_t kLedMasks = 0x0C;  // update both the red and the green LED

}  // namespace

// The vendor text (probed at connection), else "<vendor> <M.m.b>" from the
// reader's attributes; cut to the buffer.
ReaderStatus PcscReader::WireFirmware(std::string& text) {
    if (!conn_.IsOpen() && FieldOn() && conn_.Open(Disposition::Leave) != BRISKOLT_OK) {
        ForgetCard();  // no card to connect through: the reader's attributes may still answer
    }
    if (conn_.IsOpen() && conn_.Caps().vendor) {
        text = conn_.Caps().firmware;
    } else {
        std::vector<uint8_t> name;
        std::vector<uint8_t> number;
        const ReaderStatus s = conn_.Attribute(ReaderAttribute::VendorName, name);
        if (s != BRISKOLT_OK) {
            // pcscd and the reader answer; only the attribute is missing.
            return s == BRISKOLT_PCSC_TRANSPORT || s == BRISKOLT_NO_CARD ? BRISKOLT_NOT_SUPPORTED : Track(s);
        }
        text.assign(name.begin(), std::find(name.begin(), name.end(), uint8_t{0}));
        if (conn_.Attribute(ReaderAttribute::VendorVersion, number) == BRISKOLT_OK && number.size() >= 4) {
            // A DWORD 0xMMmmbbbb in host order (little-endian here).
            const uint32_t v = number[0] | (number[1] << 8) | (number[2] << 16) | (uint32_t{number[3]} << 24);
            text += " " + std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." +
                    std::to_string(v & 0xFFFF);
        }
        if (text.empty()) {
            return BRISKOLT_NOT_SUPPORTED;
        }
    }
    return BRISKOLT_OK;
}

// FF 00 40 P2 04 T1 T2 N LB; the reader answers 90 LL (the LED state).
ReaderStatus PcscReader::VendorBuzzerLed(uint8_t p2, uint8_t t1, uint8_t t2, uint8_t repeat, uint8_t buzzer) {
    if (!FieldOn() && !conn_.IsOpen()) {
        // Without direct transmit the reader is reached only through the
        // card's connection, which power down ended.
        return BRISKOLT_POWERED_DOWN;
    }
    if (!conn_.IsOpen()) {
        if (const ReaderStatus s = conn_.Open(Disposition::Leave); s != BRISKOLT_OK) {
            return Track(s);
        }
    }
    if (!conn_.Caps().vendor) {
        return BRISKOLT_NOT_SUPPORTED;
    }
    const std::array<uint8_t, 9> command{0xFF, 0x00, 0x40, p2, 0x04, t1, t2, repeat, buzzer};
    Answer a;
    if (const ReaderStatus s = conn_.Exchange(command, a); s != BRISKOLT_OK) {
        return Track(s);
    }
    return (a.sw >> 8) == 0x90 ? BRISKOLT_OK : DecodeStatusWord(a.sw, CommandKind::Other);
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
