// SPDX-License-Identifier: Apache-2.0
// Value files: creation, GetValue, and Credit, Debit and LimitedCredit,
// which change the value only at CommitTransaction.
#include <cstdint>

#include "card/little_endian.h"
#include "sim/model/desfire/application.h"

namespace sim::desfire {

using card::desfire::CommMode;
using card::desfire::FileType;
namespace cmd = card::desfire::cmd;
namespace ks = card::desfire::keysettings;

namespace {
int32_t Signed(std::span<const uint8_t> bytes) { return static_cast<int32_t>(card::LittleEndian(bytes)); }
}  // namespace

// CC file comm access (2) lower (4) upper (4) value (4) limited-credit (1).
DesfireApp::Reply DesfireApp::CreateValueFile(std::span<const uint8_t> p) {
    Application* app = Selected();
    if (app == nullptr) {
        return Fail(Status::PermissionDenied);
    }
    if ((app->keySettings & ks::kFreeCreateDelete) == 0 && !MasterAuthenticated()) {
        return Fail(Status::AuthenticationError);
    }
    if (p.size() != 17) {
        return Fail(Status::LengthError);
    }
    File file;
    file.type = FileType::Value;
    file.comm = p[1];
    file.access = static_cast<uint16_t>(card::LittleEndian(p.subspan(2, 2)));
    file.lower = Signed(p.subspan(4, 4));
    file.upper = Signed(p.subspan(8, 4));
    file.value = Signed(p.subspan(12, 4));
    file.limitedCreditEnabled = (p[16] & 0x01) != 0;
    file.pendingValue = file.value;
    const bool commOk = file.comm == 0x00 || file.comm == 0x01 || file.comm == 0x03;
    if (p[0] >= card::desfire::kMaxFiles || !commOk) {
        return Fail(Status::ParameterError);
    }
    if (file.lower > file.upper || file.value < file.lower || file.value > file.upper) {
        return Fail(Status::BoundaryError);
    }
    if (app->files.contains(p[0])) {
        return Fail(Status::DuplicateError);
    }
    if (picc_.Used() + file.Footprint() > Capacity()) {
        return Fail(Status::OutOfEeprom);
    }
    app->files.emplace(p[0], std::move(file));
    return Reply{};
}

DesfireApp::Reply DesfireApp::GetValue(std::span<const uint8_t> command) {
    if (command.size() != 2) {
        return Fail(Status::LengthError);
    }
    Status refusal{};
    File* found = SelectedFile(command[1], refusal);
    if (found == nullptr) {
        return Fail(refusal);
    }
    const File& file = *found;
    if (file.type != FileType::Value) {
        return Fail(Status::ParameterError);
    }
    if (!Allows(file.ReadRight()) && !Allows(file.WriteRight()) && !Allows(file.ReadWriteRight())) {
        return Fail(Status::AuthenticationError);
    }
    Bytes data;
    card::AppendLittleEndian(data, static_cast<uint32_t>(file.value), 4);
    Protect protect = Protect::Plain;
    switch (static_cast<CommMode>(EffectiveComm(file, true))) {
    case CommMode::Maced: protect = Protect::Maced; break;
    case CommMode::Enciphered: protect = Protect::Enciphered; break;
    default: break;
    }
    return Reply{Status::Ok, std::move(data), protect, {}, kFrameData};
}

// 0C / DC / 1C file amount (4), the amount as the file's communication mode
// protects it.
DesfireApp::Reply DesfireApp::ChangeValue(std::span<const uint8_t> command) {
    if (command.size() < 2) {
        return Fail(Status::LengthError);
    }
    Status refusal{};
    File* found = SelectedFile(command[1], refusal);
    if (found == nullptr) {
        return Fail(refusal);
    }
    File& file = *found;
    if (file.type != FileType::Value) {
        return Fail(Status::ParameterError);
    }
    const uint8_t code = command[0];
    const bool rw = Allows(file.ReadWriteRight());
    const bool allowed = code == cmd::kCredit ? rw
                         : code == cmd::kDebit ? rw || Allows(file.ReadRight()) || Allows(file.WriteRight())
                                               : rw || Allows(file.WriteRight());
    if (!allowed) {
        return Fail(Status::AuthenticationError);
    }
    const auto data = CommandData(command, 2, EffectiveComm(file, false), 4);
    if (!data) {
        return Fail(Status::IntegrityError);
    }
    const int64_t amount = Signed(*data);
    if (amount < 0) {
        return Fail(Status::ParameterError);
    }
    const int64_t current = file.pendingValue;
    if (code == cmd::kDebit) {
        if (current - amount < file.lower) {
            return Fail(Status::BoundaryError);
        }
        file.pendingValue = static_cast<int32_t>(current - amount);
        file.pendingDebits = static_cast<int32_t>(file.pendingDebits + amount);
    } else {
        if (code == cmd::kLimitedCredit) {
            if (!file.limitedCreditEnabled) {
                return Fail(Status::PermissionDenied);
            }
            if (amount > file.limitedCredit || file.pendingLimitedCredit) {
                return Fail(Status::BoundaryError);
            }
            file.pendingLimitedCredit = true;
        }
        if (current + amount > file.upper) {
            return Fail(Status::BoundaryError);
        }
        file.pendingValue = static_cast<int32_t>(current + amount);
    }
    file.dirty = true;
    return Reply{};
}

}  // namespace sim::desfire
