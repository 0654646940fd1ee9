#include "runner/virtual_reader.h"

namespace runner {

bool VirtualReader::Start(const std::string& reader, const std::string& card, std::string& error) {
    (void)card;
    error = "the virtual reader cannot be started for '" + reader + "' yet";
    return false;
}

VirtualReader::~VirtualReader() = default;

}  // namespace runner
