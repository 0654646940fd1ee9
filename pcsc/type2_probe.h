// SPDX-License-Identifier: Apache-2.0
// The second stage of the identification for a card with SAK 00, on a
// reader with direct transmit to its PN53x: GET_VERSION and the Ultralight
// C's authenticate go to the target with InDataExchange, and the card is
// listed again (InListPassiveTarget) after a probe that left it idle.
// Without direct transmit the reader's ATR card name is all there is.
#pragma once

#include <optional>

#include "card/identification.h"
#include "pcsc/connection.h"

namespace pcsc {

// The family behind SAK 00; nothing when the card did not come back.
std::optional<card::CardType> ProbeType2Card(Connection& connection);

}  // namespace pcsc
