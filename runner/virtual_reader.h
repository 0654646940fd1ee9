// --virtual CARD: the virtual reader (telvorin-vreader) holding a card,
// wired to the chosen library for the length of the run and stopped after.
// For the nfc library: a PN532 on a new pseudo-terminal (--pty), whose path
// the program prints; no file name is fixed. The pcsc library is not served
// yet.
#pragma once

#include <sys/types.h>

#include <string>

namespace runner {

class VirtualReader {
public:
    VirtualReader() = default;
    ~VirtualReader();
    VirtualReader(const VirtualReader&) = delete;
    VirtualReader& operator=(const VirtualReader&) = delete;

    // reader is the --reader name (pcsc or nfc). False with error when it
    // cannot start.
    bool Start(const std::string& reader, const std::string& card, std::string& error);

private:
    void StopAtExit();

    pid_t pid_ = -1;
};

}  // namespace runner
