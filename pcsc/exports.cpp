// SPDX-License-Identifier: Apache-2.0
// The library's 25 exported functions: one process-wide PC/SC reader over
// libpcsclite, configured from the environment at first use.
#include <memory>

#include "reader/exported_reader.h"
#include "pcsc/pcsc_reader.h"
#include "pcsc/pcsclite_transport.h"

namespace {

pcsc::PcscReader& ProcessReader() {
    // Destroyed at exit or unload, which ends the connection and the context.
    static const std::unique_ptr<pcsc::Transport> transport = pcsc::MakePcscliteTransport();
    static pcsc::PcscReader reader(*transport, pcsc::PcscConfigFromEnvironment());
    return reader;  // the reader core serialises the calls
}

}  // namespace

BRISKOLT_EXPORT_READER_API(ProcessReader())
