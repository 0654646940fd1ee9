// SPDX-License-Identifier: Apache-2.0
// The settings of the tag's three files: communication mode, access rights
// and the Secure Dynamic Messaging (SDM) fields, as GetFileSettings answers
// them and ChangeFileSettings takes them (multi-byte values LSB first).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim::ntag424 {

// An access condition: a key number 0-4, free or never.
inline constexpr uint8_t kFree = 0xE;
inline constexpr uint8_t kNever = 0xF;
inline constexpr uint8_t kKeys = 5;
// SDMReadCtrOffset meaning "count, but mirror nowhere".
inline constexpr uint32_t kNoMirror = 0xFFFFFF;

enum class CommMode : uint8_t { Plain, Mac, Full };

struct AccessRights {
    uint8_t read = kNever;
    uint8_t write = kNever;
    uint8_t readWrite = kNever;
    uint8_t change = kNever;
};

struct SdmSettings {
    bool uid = false;          // SDMOptions bit 7: UID mirrored
    bool readCtr = false;      // bit 6: SDMReadCtr mirrored (and counted)
    bool readCtrLimit = false; // bit 5
    bool encFileData = false;  // bit 4
    uint8_t metaRead = kNever; // E: plain PICCData; key: encrypted; F: none
    uint8_t fileRead = kNever; // key: SDMMAC (and ENC data); F: none
    uint8_t ctrRet = kNever;   // GetFileCounters' right
    uint32_t uidOffset = 0;
    uint32_t readCtrOffset = 0;
    uint32_t piccDataOffset = 0;
    uint32_t macInputOffset = 0;
    uint32_t encOffset = 0;
    uint32_t encLength = 0;
    uint32_t macOffset = 0;
    uint32_t readCtrLimitValue = 0xFFFFFF;

    bool PlainPiccData() const { return metaRead == kFree; }
    bool EncryptedPiccData() const { return metaRead < kKeys; }
    bool Maced() const { return fileRead < kKeys; }
};

struct FileSettings {
    uint8_t commBits = 0;  // FileOption bits 1-0
    AccessRights access;
    std::optional<SdmSettings> sdm;

    CommMode Mode() const { return commBits == 1 ? CommMode::Mac : commBits == 3 ? CommMode::Full : CommMode::Plain; }
};

// GetFileSettings' answer: FileType 00, FileOption, rights, size, SDM part.
std::vector<uint8_t> EncodeFileSettings(const FileSettings& settings, uint32_t fileSize);

// ChangeFileSettings' data (after FileNo). status: 00 when taken, else the
// return code (7E length, 9E parameter, 9D SDM on a file that cannot have it).
struct ParsedSettings {
    uint8_t status = 0x00;
    FileSettings settings;
};
ParsedSettings ParseFileSettings(std::span<const uint8_t> data, uint32_t fileSize, bool sdmAllowed,
                                 uint32_t currentReadCtr);

}  // namespace sim::ntag424
