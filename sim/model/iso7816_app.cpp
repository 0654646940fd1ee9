// SPDX-License-Identifier: Apache-2.0
#include "sim/model/iso7816_app.h"

#include <algorithm>
#include <optional>

namespace sim {

namespace {

// Status words.
constexpr uint16_t kSwOk = 0x9000;
constexpr uint16_t kSwEndOfFile = 0x6282;          // fewer bytes than Le before the end of the file
constexpr uint16_t kSwWrongLength = 0x6700;
constexpr uint16_t kSwNoCurrentEf = 0x6986;
constexpr uint16_t kSwFileNotFound = 0x6A82;
constexpr uint16_t kSwWrongP1P2 = 0x6A86;
constexpr uint16_t kSwLcInconsistent = 0x6A87;     // data length does not suit P1-P2
constexpr uint16_t kSwOffsetOutside = 0x6B00;
constexpr uint16_t kSwWrongLe = 0x6C00;            // SW2 gives the exact length
constexpr uint16_t kSwInsNotSupported = 0x6D00;
constexpr uint16_t kSwClaNotSupported = 0x6E00;

constexpr uint8_t kInsSelect = 0xA4;
constexpr uint8_t kInsGetChallenge = 0x84;
constexpr uint8_t kInsReadBinary = 0xB0;

constexpr uint8_t kP2ReturnFci = 0x00;
constexpr uint8_t kP2NoData = 0x0C;

constexpr size_t kMaxDfName = 16;
constexpr std::array<uint8_t, 2> kMfId{0x3F, 0x00};
// FCI of the master file: its file identifier.
constexpr std::array<uint8_t, 6> kMfFci{0x6F, 0x04, 0x83, 0x02, 0x3F, 0x00};

std::vector<uint8_t> Sw(uint16_t sw) {
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw & 0xFF)};
}

std::vector<uint8_t> DataAndSw(std::span<const uint8_t> data, uint16_t sw) {
    std::vector<uint8_t> out(data.begin(), data.end());
    out.push_back(static_cast<uint8_t>(sw >> 8));
    out.push_back(static_cast<uint8_t>(sw & 0xFF));
    return out;
}

bool Equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return std::ranges::equal(a, b);
}

// Splits the body after the four header bytes. Only the short forms are
// read: an extended length (a 00 byte where Lc would be, followed by more
// bytes) is refused as a wrong length, as is any Lc that disagrees with the
// number of bytes present.
bool ParseBody(std::span<const uint8_t> body, std::span<const uint8_t>& data,
               std::optional<size_t>& ne) {
    if (body.empty()) {
        return true;  // case 1
    }
    if (body.size() == 1) {
        ne = body[0] == 0 ? 256 : body[0];  // case 2
        return true;
    }
    const size_t lc = body[0];
    if (lc == 0) {
        return false;  // extended length
    }
    if (body.size() == 1 + lc) {
        data = body.subspan(1, lc);  // case 3
        return true;
    }
    if (body.size() == 2 + lc) {
        data = body.subspan(1, lc);  // case 4
        const uint8_t le = body[1 + lc];
        ne = le == 0 ? 256 : le;
        return true;
    }
    return false;
}

}  // namespace

// A short command APDU split into its fields. ne is the number of bytes the
// terminal expects (Le 00 means 256); empty when there is no Le field.
struct Iso7816App::Command {
    uint8_t cla = 0;
    uint8_t ins = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;
    std::span<const uint8_t> data;
    std::optional<size_t> ne;
};

Iso7816App::Iso7816App(uint32_t seed) : random_(seed) {}

void Iso7816App::Reset() { appSelected_ = false; }

std::vector<uint8_t> Iso7816App::Process(std::span<const uint8_t> apdu) {
    if (apdu.size() < 4) {
        return Sw(kSwWrongLength);
    }
    Command cmd;
    cmd.cla = apdu[0];
    cmd.ins = apdu[1];
    cmd.p1 = apdu[2];
    cmd.p2 = apdu[3];
    // Only the interindustry class without secure messaging or chaining.
    if (cmd.cla != 0x00) {
        return Sw(kSwClaNotSupported);
    }
    if (cmd.ins != kInsSelect && cmd.ins != kInsGetChallenge && cmd.ins != kInsReadBinary) {
        return Sw(kSwInsNotSupported);
    }
    if (!ParseBody(apdu.subspan(4), cmd.data, cmd.ne)) {
        return Sw(kSwWrongLength);
    }
    switch (cmd.ins) {
    case kInsSelect:
        return Select(cmd);
    case kInsGetChallenge:
        return GetChallenge(cmd);
    default:
        return ReadBinary(cmd);
    }
}

std::vector<uint8_t> Iso7816App::Select(const Command& cmd) {
    if (cmd.p2 != kP2ReturnFci && cmd.p2 != kP2NoData) {
        return Sw(kSwWrongP1P2);
    }
    std::vector<uint8_t> fci;
    if (cmd.p1 == 0x00) {  // by file identifier; no data also means the master file
        if (!cmd.data.empty() && cmd.data.size() != kMfId.size()) {
            return Sw(kSwLcInconsistent);
        }
        if (!cmd.data.empty() && !Equal(cmd.data, kMfId)) {
            return Sw(kSwFileNotFound);
        }
        appSelected_ = false;
        fci.assign(kMfFci.begin(), kMfFci.end());
    } else if (cmd.p1 == 0x04) {  // by DF name, whole name only
        if (cmd.data.empty() || cmd.data.size() > kMaxDfName) {
            return Sw(kSwLcInconsistent);
        }
        if (!Equal(cmd.data, kAid)) {
            return Sw(kSwFileNotFound);
        }
        appSelected_ = true;
        fci = {0x6F, static_cast<uint8_t>(2 + kAid.size()), 0x84,
               static_cast<uint8_t>(kAid.size())};
        fci.insert(fci.end(), kAid.begin(), kAid.end());
    } else {
        return Sw(kSwWrongP1P2);
    }
    // No Le (ISO/IEC 7816-4 cases 1 and 3) expects no response data.
    if (cmd.p2 == kP2NoData || !cmd.ne) {
        return Sw(kSwOk);
    }
    // A short Le is answered with the length to ask for.
    if (*cmd.ne < fci.size()) {
        return Sw(static_cast<uint16_t>(kSwWrongLe | fci.size()));
    }
    return DataAndSw(fci, kSwOk);
}

std::vector<uint8_t> Iso7816App::GetChallenge(const Command& cmd) {
    if (cmd.p1 != 0 || cmd.p2 != 0) {
        return Sw(kSwWrongP1P2);
    }
    // Le 00 asks for 256 bytes, which with SW1 SW2 would not fit a 256-byte answer.
    if (!cmd.data.empty() || !cmd.ne || *cmd.ne > kMaxChallenge) {
        return Sw(kSwWrongLength);
    }
    std::vector<uint8_t> challenge(*cmd.ne);
    for (uint8_t& b : challenge) {
        b = static_cast<uint8_t>(random_() >> 24);
    }
    return DataAndSw(challenge, kSwOk);
}

std::vector<uint8_t> Iso7816App::ReadBinary(const Command& cmd) const {
    if (!cmd.data.empty()) {
        return Sw(kSwWrongLength);
    }
    // Only the short-file-identifier form: there is never a current EF.
    if ((cmd.p1 & 0x80) == 0) {
        return Sw(kSwNoCurrentEf);
    }
    if ((cmd.p1 & 0x60) != 0) {
        return Sw(kSwWrongP1P2);
    }
    if (!appSelected_ || (cmd.p1 & 0x1F) != kInfoFileSfi) {
        return Sw(kSwFileNotFound);
    }
    if (!cmd.ne) {
        return Sw(kSwWrongLength);
    }
    const size_t offset = cmd.p2;
    if (offset >= kInfoFile.size()) {
        return Sw(kSwOffsetOutside);
    }
    const size_t available = kInfoFile.size() - offset;
    const size_t count = std::min(*cmd.ne, available);
    const auto part = std::span<const uint8_t>(kInfoFile).subspan(offset, count);
    // Le 00 means "whatever there is"; an explicit Le beyond the end is warned about.
    const bool shortRead = *cmd.ne != 256 && *cmd.ne > available;
    return DataAndSw(part, shortRead ? kSwEndOfFile : kSwOk);
}

}  // namespace sim
