// SPDX-License-Identifier: Apache-2.0
// The simulated library and the PC/SC library side by side in one process,
// each loaded by path, the PC/SC one talking to a private pcscd with the
// virtual reader holding the same kind of card as the simulator.
#pragma once

#include <memory>
#include <string>

#include "reader/dynamic_library_reader.h"
#include "testbed/pcsc_fixture.h"

namespace pcsc_live {

struct LiveOptions {
    std::string card = "classic1k";
    bool vendorCommands = true;
    std::string profile = "vendor";  // the reader the virtual reader plays (telvorin-vreader --profile)
    int leaveAfterFrames = -1;       // >= 0: the virtual reader's card leaves after that many frames
};

class LiveReaders {
public:
    // Empty on success, else why the fixture or a library could not start.
    std::string Start(const LiveOptions& options);

    reader::ReaderApi& Sim() { return *sim_; }
    reader::ReaderApi& Pcsc() { return *pcsc_; }
    pcsc_support::PcscFixture& Fixture() { return fixture_; }

private:
    pcsc_support::PcscFixture fixture_;
    std::unique_ptr<reader::DynamicLibraryReader> sim_;
    std::unique_ptr<reader::DynamicLibraryReader> pcsc_;
};

// The PC/SC library alone, for tests that need no comparison.
std::unique_ptr<reader::DynamicLibraryReader> LoadPcscLibrary(std::string& error);

}  // namespace pcsc_live
