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
               const AnswerFilter& filter) {
    std::vector<uint8_t> message;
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
        if (!answer) {
            continue;
        }
        if (message.size() > 1 && filter) {
            filter(*answer);
        }
        if (message.size() > 1 && latency.count() > 0) {
            std::this_thread::sleep_for(latency);
        }
        if (!connection.Send(*answer)) {
            return false;
        }
    }
}

}  // namespace vreader
