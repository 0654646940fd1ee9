// SPDX-License-Identifier: Apache-2.0
#include "vreader/vpcd_session.h"

#include <thread>

namespace vreader {

std::optional<std::vector<uint8_t>> HandleVpcdMessage(ReaderFirmware& firmware, std::span<const uint8_t> message) {
    if (message.size() != 1) {
        return firmware.Transmit(message);
    }
    switch (message[0]) {
    case kVpcdPowerOff:
        firmware.PowerOff();
        break;
    case kVpcdPowerOn:
        firmware.PowerOn();
        break;
    case kVpcdReset:
        firmware.Reset();
        break;
    case kVpcdGetAtr:
        return firmware.Atr();
    default:
        break;  // unknown control codes are ignored, as vpcd expects no answer
    }
    return std::nullopt;
}

bool ServeVpcd(VpcdConnection& connection, ReaderFirmware& firmware, std::chrono::milliseconds latency, int stopFd,
               const AnswerFilter& filter, const ReadyCallback& ready) {
    std::vector<uint8_t> message;
    bool poweredOn = false;
    bool announced = !ready;
    for (;;) {
        switch (connection.Receive(message, stopFd)) {
        case VpcdConnection::Received::Closed:
        case VpcdConnection::Received::Stopped:
            return true;
        case VpcdConnection::Received::Failed:
            return false;
        case VpcdConnection::Received::Message:
            break;
        }
        auto answer = HandleVpcdMessage(firmware, message);
        // Any message but a 1-byte control code is an APDU, an empty one too.
        const bool apdu = message.size() != 1;
        poweredOn = poweredOn || (message.size() == 1 && message[0] == kVpcdPowerOn);
        if (!answer) {
            continue;
        }
        if (apdu && answer->empty() && firmware.CardVanished()) {
            return true;  // the card went during the exchange: as taken out, the transmit fails
        }
        if (apdu && filter) {
            filter(*answer);
        }
        if (apdu && latency.count() > 0) {
            std::this_thread::sleep_for(latency);
        }
        if (!connection.Send(*answer)) {
            return false;
        }
        // An empty reader is never powered up: pcscd has seen it once it
        // asked for the ATR and got none.
        if (!announced && message.size() == 1 && message[0] == kVpcdGetAtr && (poweredOn || answer->empty())) {
            announced = true;
            ready();
        }
    }
}

}  // namespace vreader
