// SPDX-License-Identifier: Apache-2.0
// The transport over libpcsclite: the only file that calls PC/SC.
#pragma once

#include <memory>

#include "pcsc/transport.h"

namespace pcsc {

std::unique_ptr<Transport> MakePcscliteTransport();

}  // namespace pcsc
