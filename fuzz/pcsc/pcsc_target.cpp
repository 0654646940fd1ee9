// SPDX-License-Identifier: Apache-2.0
// The PC/SC library over a transport the input controls (fuzz_transport.h):
// a hostile card and a broken reader answer every command, while a sequence
// of the 25 operations runs with exact-size buffers (operation_sequence.h).
// The library must hold the header's promises whatever comes over the wire.
// (It answers NOT_SUPPORTED to the EEPROM operations whatever their
// arguments, so a null pointer is only required never to get OK.)
#include <cstdint>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/pcsc/fuzz_transport.h"
#include "fuzz/support/operation_sequence.h"
#include "pcsc/pcsc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    pcsc::PcscConfig config;
    config.readerPattern = input.Text(8);
    config.keySlot = input.Byte();
    config.keyStructure = input.Byte();
    fuzz::FuzzTransport transport(input);
    pcsc::PcscReader reader(transport, config);
    fuzz::RunOperationSequence(reader, input, fuzz::SequenceOptions{.honestCard = false, .nullRefusedFirst = false});
    return 0;
}
