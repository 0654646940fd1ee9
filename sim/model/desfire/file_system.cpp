// SPDX-License-Identifier: Apache-2.0
#include "sim/model/desfire/file_system.h"

namespace sim::desfire {

namespace {
constexpr size_t kBlock = 32;  // the card allocates memory in blocks of this size
size_t Blocks(size_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }
}  // namespace

size_t File::Footprint() const {
    switch (type) {
    case card::desfire::FileType::StandardData: return Blocks(data.size());
    case card::desfire::FileType::BackupData: return 2 * Blocks(data.size());
    default: return kBlock;
    }
}

void File::Commit() {
    if (!dirty) {
        return;
    }
    if (type == card::desfire::FileType::BackupData) {
        data = pending;
    } else if (type == card::desfire::FileType::Value) {
        value = pendingValue;
        if (pendingLimitedCredit) {
            limitedCredit = 0;  // one LimitedCredit per debit transaction
        } else if (pendingDebits > 0) {
            limitedCredit = pendingDebits;
        }
    }
    pendingDebits = 0;
    pendingLimitedCredit = false;
    dirty = false;
}

void File::Abort() {
    pending = data;
    pendingValue = value;
    pendingDebits = 0;
    pendingLimitedCredit = false;
    dirty = false;
}

Application* Picc::Find(uint32_t aid) {
    for (auto& app : applications) {
        if (app.aid == aid) {
            return &app;
        }
    }
    return nullptr;
}

size_t Picc::Used() const {
    size_t used = 0;
    for (const auto& app : applications) {
        for (const auto& [no, file] : app.files) {
            used += file.Footprint();
        }
    }
    return used;
}

}  // namespace sim::desfire
