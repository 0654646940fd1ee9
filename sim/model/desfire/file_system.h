// SPDX-License-Identifier: Apache-2.0
// What a DESFire card holds: the PICC master key and settings, up to 28
// applications of up to 14 keys and 32 files, and the card's EV1
// configuration. Backup data and value files keep the committed content
// apart from the changes of the running transaction.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "card/desfire_codes.h"
#include "sim/model/desfire/keys.h"

namespace sim::desfire {

struct File {
    card::desfire::FileType type = card::desfire::FileType::StandardData;
    uint8_t comm = 0;
    uint16_t access = 0;  // read << 12 | write << 8 | read&write << 4 | change
    std::optional<uint16_t> isoFid;
    // Data files: the content; a backup file's reads see `data`, its
    // writes go to `pending` until commit.
    Bytes data;
    Bytes pending;
    // Value files.
    int32_t lower = 0;
    int32_t upper = 0;
    int32_t value = 0;
    int32_t pendingValue = 0;
    int32_t limitedCredit = 0;  // what LimitedCredit may still give back
    bool limitedCreditEnabled = false;
    int32_t pendingDebits = 0;
    bool pendingLimitedCredit = false;
    bool dirty = false;

    size_t Size() const { return data.size(); }
    uint8_t Right(int shift) const { return static_cast<uint8_t>((access >> shift) & 0x0F); }
    uint8_t ReadRight() const { return Right(12); }
    uint8_t WriteRight() const { return Right(8); }
    uint8_t ReadWriteRight() const { return Right(4); }
    uint8_t ChangeRight() const { return Right(0); }
    // Bytes of card memory the file takes (32-byte blocks; a backup file twice).
    size_t Footprint() const;
    void Commit();
    void Abort();
};

struct Application {
    uint32_t aid = 0;
    uint8_t keySettings = 0;
    uint8_t keySettings2 = 0;  // crypto | ISO file IDs | key count
    KeyCrypto crypto = KeyCrypto::Des;
    std::vector<Key> keys;
    std::optional<uint16_t> isoFid;
    Bytes dfName;
    std::map<uint8_t, File> files;

    bool IsoFileIds() const { return (keySettings2 & card::desfire::keysettings2::kIsoFileIds) != 0; }
};

struct Picc {
    Key masterKey = ZeroKey(KeyCrypto::Des);
    KeyCrypto masterCrypto = KeyCrypto::Des;
    uint8_t keySettings = 0x0F;
    std::vector<Application> applications;
    // EV1 configuration (SetConfiguration).
    bool formatDisabled = false;
    bool randomUid = false;
    Bytes defaultKey = Bytes(24, 0x00);
    uint8_t defaultKeyVersion = 0;
    Bytes userAts;  // empty: the card's own

    Application* Find(uint32_t aid);
    size_t Used() const;
};

}  // namespace sim::desfire
