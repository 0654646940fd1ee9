// SPDX-License-Identifier: Apache-2.0
#include "pcsc/desfire_probe.h"

#include <array>

#include "card/desfire_codes.h"
#include "card/identification.h"
#include "reader/reader_status.h"

namespace pcsc {
namespace {

using card::desfire::kWrappedClass;
constexpr auto kMoreFrames =
    static_cast<uint16_t>(card::desfire::kWrappedStatus << 8 | card::desfire::cmd::kAdditionalFrame);  // 91 AF
constexpr std::array<uint8_t, 5> kGetVersion{kWrappedClass, card::desfire::cmd::kGetVersion, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 5> kNextFrame{kWrappedClass, card::desfire::cmd::kAdditionalFrame, 0x00, 0x00, 0x00};
constexpr int kFurtherFrames = 2;

}  // namespace

ReaderStatus ProbeDesfire(Connection& connection, bool& desfire) {
    desfire = false;
    Answer answer;
    if (const ReaderStatus s = connection.Exchange(kGetVersion, answer); s != BRISKOLT_OK) {
        return s;
    }
    if (answer.sw != kMoreFrames || !card::DesfireHardwareVersion(answer.data)) {
        return BRISKOLT_OK;  // another card: it refused a command it does not know
    }
    desfire = true;
    for (int frame = 0; frame < kFurtherFrames && answer.sw == kMoreFrames; ++frame) {
        if (const ReaderStatus s = connection.Exchange(kNextFrame, answer); s != BRISKOLT_OK) {
            return s;
        }
    }
    return BRISKOLT_OK;
}

}  // namespace pcsc
