// SPDX-License-Identifier: Apache-2.0
#include "tests/pcsc/live/live_readers.h"

#include <cstdlib>

#include "reader/reader_status.h"

namespace pcsc_live {

std::unique_ptr<reader::DynamicLibraryReader> LoadPcscLibrary(std::string& error) {
    // A status no operation returns, so a failed load cannot pass for an outcome.
    auto library = std::make_unique<reader::DynamicLibraryReader>(TELVORIN_PCSC_LIBRARY, -1);
    if (!library->Loaded()) {
        error = "cannot load the PC/SC library: " + library->Error();
    }
    return library;
}

std::string LiveReaders::Start(const LiveOptions& options) {
    pcsc_support::PcscFixtureOptions fixtureOptions;
    fixtureOptions.card = options.card;
    fixtureOptions.vendorCommands = options.vendorCommands;
    fixtureOptions.profile = options.profile;
    fixtureOptions.leaveAfterFrames = options.leaveAfterFrames;
    if (!fixture_.Start(fixtureOptions)) {
        return "the private pcscd with the virtual reader did not start: " + fixture_.Error();
    }
    // Both libraries read their settings at their first call.
    setenv("BRISKOLT_SIM_CARD", options.card.c_str(), 1);
    setenv("BRISKOLT_PCSC_READER", fixture_.ReaderName().c_str(), 1);
    sim_ = std::make_unique<reader::DynamicLibraryReader>(TELVORIN_SIM_LIBRARY, -1);
    if (!sim_->Loaded()) {
        return "cannot load the simulated library: " + sim_->Error();
    }
    std::string error;
    pcsc_ = LoadPcscLibrary(error);
    return error;
}

}  // namespace pcsc_live
