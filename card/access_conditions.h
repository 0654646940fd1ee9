// SPDX-License-Identifier: Apache-2.0
// MIFARE Classic access conditions: who may do what to a block, as the card
// datasheet's two tables define it, and the access bits (trailer bytes 6-8)
// that store one condition per block group.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace card {

enum class KeyType : uint8_t { A, B };

// The keys an operation accepts.
enum class Keys : uint8_t { Never = 0, A = 1, B = 2, AorB = 3 };

bool Accepts(Keys keys, KeyType key);

// One group's condition as the three bits C1 C2 C3, read as the binary
// number C1C2C3 (C1 the most significant): 0b001 is "C1=0 C2=0 C3=1".
using AccessCondition = uint8_t;

// Data blocks: the operations a condition allows.
struct DataBlockRights {
    Keys read;
    Keys write;
    Keys increment;
    Keys decrementTransferRestore;
};

// Sector trailer: reading and writing each of its three parts. The access
// bits' rights cover the general purpose byte (byte 9) too.
struct TrailerRights {
    Keys readKeyA;
    Keys writeKeyA;
    Keys readAccessBits;
    Keys writeAccessBits;
    Keys readKeyB;
    Keys writeKeyB;
};

const DataBlockRights& DataBlockRightsFor(AccessCondition condition);
const TrailerRights& TrailerRightsFor(AccessCondition condition);

// Key B is readable under this trailer condition, and so it cannot be used
// as a key: the card refuses it.
bool KeyBReadable(AccessCondition trailerCondition);

// Conditions of the four groups: 0-2 the data groups, 3 the trailer.
using GroupConditions = std::array<AccessCondition, 4>;

// The groups' conditions, or nothing when an inverted copy disagrees with its
// bit (a trailer the card would treat as a blocked sector).
std::optional<GroupConditions> DecodeAccessBits(std::span<const uint8_t, 3> bytes);
std::array<uint8_t, 3> EncodeAccessBits(const GroupConditions& groups);

// Factory transport configuration: data groups 000, trailer 001, GPB 0x69.
inline constexpr std::array<uint8_t, 3> kTransportAccessBits{0xFF, 0x07, 0x80};
inline constexpr uint8_t kTransportGeneralPurposeByte = 0x69;

}  // namespace card
