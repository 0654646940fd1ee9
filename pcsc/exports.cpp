// The library's 25 exported functions: one process-wide PC/SC reader over
// libpcsclite, configured from the environment at first use.
#include <memory>

#include "exported_reader.h"
#include "locked_reader.h"
#include "pcsc_reader.h"
#include "pcsclite_transport.h"

namespace {

reader::ReaderApi& ProcessReader() {
    // Never destroyed: calls may still come while the process exits.
    static auto* transport = pcsc::MakePcscliteTransport().release();
    static auto* reader = new pcsc::PcscReader(*transport, pcsc::PcscConfigFromEnvironment());
    static auto* locked = new pcsc::LockedReader(*reader);
    return *locked;
}

}  // namespace

BRISKOLT_EXPORT_READER_API(ProcessReader())
