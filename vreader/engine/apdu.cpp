// SPDX-License-Identifier: Apache-2.0
#include "vreader/engine/apdu.h"

namespace vreader {

std::optional<CommandApdu> ParseCommandApdu(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    CommandApdu apdu{bytes[0], bytes[1], bytes[2], bytes[3], {}, std::nullopt};
    const auto body = bytes.subspan(4);
    if (body.empty()) {
        return apdu;  // case 1
    }
    if (body.size() == 1) {
        apdu.le = body[0] == 0 ? 256 : body[0];  // case 2
        return apdu;
    }
    const size_t lc = body[0];
    if (lc == 0 || body.size() < 1 + lc || body.size() > 2 + lc) {
        return std::nullopt;  // extended length, or Lc disagrees with the data
    }
    apdu.data = body.subspan(1, lc);
    if (body.size() == 2 + lc) {
        apdu.le = body[1 + lc] == 0 ? 256 : body[1 + lc];  // case 4
    }
    return apdu;
}

std::vector<uint8_t> Response(std::span<const uint8_t> data, uint16_t sw) {
    std::vector<uint8_t> response;
    response.reserve(data.size() + 2);
    response.insert(response.end(), data.begin(), data.end());
    response.push_back(static_cast<uint8_t>(sw >> 8));
    response.push_back(static_cast<uint8_t>(sw & 0xFF));
    return response;
}

}  // namespace vreader
