// SPDX-License-Identifier: Apache-2.0
// The ATS of an ISO/IEC 14443-4 card: TL T0 [TA] [TB] [TC] historical bytes.
#pragma once

#include <cstdint>
#include <span>

namespace card {

// The historical bytes; empty when there are none or the ATS is too short.
// Never reads past ats, whatever TL claims.
std::span<const uint8_t> AtsHistoricalBytes(std::span<const uint8_t> ats);

}  // namespace card
