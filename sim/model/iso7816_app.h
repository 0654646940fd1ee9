// SPDX-License-Identifier: Apache-2.0
// The simulated card's ISO/IEC 7816-4 application: a master file, one
// application (AID F0 54 45 4C 56 4F 52 49 4E, "F0" + "TELVORIN") holding a
// 16-byte transparent file, and a random source for GET CHALLENGE.
// sim/APDU.md lists the commands and the status words.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "reader/reader_library.h"

namespace sim {

class Iso7816App {
public:
    // The application's DF name.
    static constexpr std::array<uint8_t, 9> kAid{0xF0, 0x54, 0x45, 0x4C, 0x56,
                                                 0x4F, 0x52, 0x49, 0x4E};
    // Short file identifier and content of the application's transparent file.
    static constexpr uint8_t kInfoFileSfi = 0x01;
    static constexpr std::array<uint8_t, 16> kInfoFile{'T', 'E', 'L', 'V', 'O', 'R', 'I', 'N',
                                                       ' ', 'S', 'I', 'M', ' ', '1', '.', '0'};
    // Largest GET CHALLENGE: the data plus SW1 SW2 must be reportable in
    // ProExchange's one-byte length, so that some export can deliver it.
    static constexpr size_t kMaxChallenge = BRISKOLT_MAX_RESPONSE_LENGTH - 2;

    // The GET CHALLENGE bytes come from a generator seeded with this unless
    // told otherwise, so that every run is reproducible.
    static constexpr uint32_t kDefaultSeed = 0x5EED1234u;
    explicit Iso7816App(uint32_t seed = kDefaultSeed);

    // One command APDU in, the response out: response data followed by SW1 SW2.
    // Any input is safe, including an empty one.
    std::vector<uint8_t> Process(std::span<const uint8_t> apdu);

    // Card deselected or powered off: back to the master file, no application
    // selected. The random source carries on; it is not reseeded.
    void Reset();

    bool ApplicationSelected() const { return appSelected_; }

private:
    struct Command;

    std::vector<uint8_t> Select(const Command& cmd);
    std::vector<uint8_t> GetChallenge(const Command& cmd);
    std::vector<uint8_t> ReadBinary(const Command& cmd) const;

    std::mt19937 random_;
    bool appSelected_ = false;
};

}  // namespace sim
