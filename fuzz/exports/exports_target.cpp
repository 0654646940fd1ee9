// SPDX-License-Identifier: Apache-2.0
// The simulated library through its 25 exported functions: each input picks
// a card, starts the process-wide reader afresh with it, and runs a sequence
// of operations with arguments of its choosing (operation_sequence.h). The
// card is honest, so a few promises of the simulator's own README are held
// too: value arithmetic, the ATS led by its length byte, SW1 SW2 in answers
// (but for a DESFire's natively framed ones, which lead with their status).
#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/native_answers.h"
#include "fuzz/support/operation_sequence.h"
#include "sim/model/process_simulator.h"
#include "reader/reader_library.h"

namespace {

// The exported C functions, as a ReaderApi.
class ExportedFunctions final : public reader::ReaderApi {
public:
#define FUZZ_EXPORTED_OPERATION(name, params, args) \
    ReaderStatus name params override { return ::name args; }
    BRISKOLT_OPERATIONS(FUZZ_EXPORTED_OPERATION)
#undef FUZZ_EXPORTED_OPERATION
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const auto kinds = card::CardKinds();
    const card::CardKindEntry& kind = kinds[input.Byte() % kinds.size()];
    sim::ResetProcessSimulator(sim::SimConfig{sim::CardKind{kind.name}, {}});
    ExportedFunctions exports;
    fuzz::RunOperationSequence(exports, input, fuzz::SequenceOptions{.statusWords = !fuzz::AnswersNatively(kind)});
    return 0;
}
