// SPDX-License-Identifier: Apache-2.0
// The second stage of the identification for a card with SAK 00, on a
// reader with direct transmit to its PN53x: GET_VERSION and the Ultralight
// C's authenticate go to the target with InDataExchange, and the card is
// listed again (InListPassiveTarget) after a probe that left it idle.
// Without direct transmit the card is asked what a storage-card reader
// can ask: READ BINARY at each family's last readable page
// (card::IdentifyType2ByReads), the connection reset after a refused read
// so that the reader selects the card again.
#pragma once

#include <optional>

#include "card/identification.h"
#include "pcsc/connection.h"

namespace pcsc {

// The family behind SAK 00; nothing when the card did not come back.
std::optional<card::CardType> ProbeType2Card(Connection& connection);

// The family behind SAK 00 by READ BINARY alone, for a reader without
// direct transmit. OK with type set, or why the card was lost on the way
// (the connection is then closed).
ReaderStatus ProbeType2Pages(Connection& connection, card::CardType& type);

}  // namespace pcsc
