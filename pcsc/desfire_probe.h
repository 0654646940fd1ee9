// SPDX-License-Identifier: Apache-2.0
// A MIFARE DESFire behind a reader that shows neither its ATQA nor its
// whole ATS: its ATR carries the ATS's one historical byte (80), which
// names nothing. The card is asked its GetVersion, wrapped as ISO/IEC
// 7816-4 (90 60 00 00 00); a first frame of vendor 04 and type 01 with
// status 91 AF names it, and the two further frames are fetched
// (90 AF 00 00 00) so the card is left idle in its normal state, not
// halfway through a command.
#pragma once

#include "pcsc/connection.h"

namespace pcsc {

// OK with desfire set, or why the exchange failed.
ReaderStatus ProbeDesfire(Connection& connection, bool& desfire);

}  // namespace pcsc
