// SPDX-License-Identifier: Apache-2.0
// File directory, data files and transactions.
#include <algorithm>

#include "card/little_endian.h"
#include "sim/model/desfire/application.h"

namespace sim::desfire {

using card::desfire::CommMode;
using card::desfire::FileType;
namespace ks = card::desfire::keysettings;

namespace {

bool ValidComm(uint8_t comm) {
    return comm == static_cast<uint8_t>(CommMode::Plain) || comm == static_cast<uint8_t>(CommMode::Maced) ||
           comm == static_cast<uint8_t>(CommMode::Enciphered);
}

bool IsDataFile(const File& file) {
    return file.type == FileType::StandardData || file.type == FileType::BackupData;
}

}  // namespace

DesfireApp::Reply DesfireApp::GetFileIds(bool iso) {
    const Application* app = Selected();
    if (app == nullptr) {
        return Fail(Status::PermissionDenied);
    }
    if (!MayList()) {
        return Fail(Status::AuthenticationError);
    }
    Bytes data;
    for (const auto& [no, file] : app->files) {
        if (!iso) {
            data.push_back(no);
        } else if (file.isoFid) {
            card::AppendLittleEndian(data, *file.isoFid, 2);
        }
    }
    return Reply{Status::Ok, std::move(data), Protect::Plain, {}, kFrameData};
}

DesfireApp::Reply DesfireApp::GetFileSettings(std::span<const uint8_t> p) {
    if (p.size() != 1) {
        return Fail(Status::LengthError);
    }
    Status refusal = Status::Ok;
    const File* found = SelectedFile(p[0], refusal);
    if (found == nullptr) {
        return Fail(refusal);
    }
    if (!MayList()) {
        return Fail(Status::AuthenticationError);
    }
    const File& file = *found;
    Bytes data{static_cast<uint8_t>(file.type), file.comm};
    card::AppendLittleEndian(data, file.access, 2);
    if (file.type == FileType::Value) {
        card::AppendLittleEndian(data, static_cast<uint32_t>(file.lower), 4);
        card::AppendLittleEndian(data, static_cast<uint32_t>(file.upper), 4);
        card::AppendLittleEndian(data, static_cast<uint32_t>(file.limitedCredit), 4);
        data.push_back(file.limitedCreditEnabled ? 0x01 : 0x00);
    } else {
        card::AppendLittleEndian(data, static_cast<uint32_t>(file.Size()), 3);
    }
    return Reply{Status::Ok, std::move(data), Protect::Plain, {}, kFrameData};
}

// CD/CB file [ISO FID (2)] comm access (2) size (3).
DesfireApp::Reply DesfireApp::CreateDataFile(FileType type, std::span<const uint8_t> p) {
    Application* app = Selected();
    if (app == nullptr) {
        return Fail(Status::PermissionDenied);
    }
    if ((app->keySettings & ks::kFreeCreateDelete) == 0 && !MasterAuthenticated()) {
        return Fail(Status::AuthenticationError);
    }
    const bool withFid = p.size() == 9 && app->IsoFileIds();
    if (p.size() != 7 && !withFid) {
        return Fail(Status::LengthError);
    }
    const auto rest = p.subspan(withFid ? 3 : 1);
    File file;
    file.type = type;
    file.comm = rest[0];
    file.access = static_cast<uint16_t>(card::LittleEndian(rest.subspan(1, 2)));
    const size_t size = card::LittleEndian(rest.subspan(3, 3));
    if (withFid) {
        file.isoFid = static_cast<uint16_t>(card::LittleEndian(p.subspan(1, 2)));
    }
    if (p[0] >= card::desfire::kMaxFiles || !ValidComm(file.comm) || size == 0) {
        return Fail(Status::ParameterError);
    }
    for (const auto& [no, other] : app->files) {
        if (no == p[0] || (file.isoFid && other.isoFid == file.isoFid)) {
            return Fail(Status::DuplicateError);
        }
    }
    file.data.assign(size, 0x00);
    file.pending = file.data;
    if (picc_.Used() + file.Footprint() > Capacity()) {
        return Fail(Status::OutOfEeprom);
    }
    app->files.emplace(p[0], std::move(file));
    return Reply{};
}

DesfireApp::Reply DesfireApp::ReadData(std::span<const uint8_t> command) {
    if (command.size() != 8) {
        return Fail(Status::LengthError);
    }
    Status refusal{};
    File* found = SelectedFile(command[1], refusal);
    if (found == nullptr) {
        return Fail(refusal);
    }
    const File& file = *found;
    if (!IsDataFile(file)) {
        return Fail(Status::ParameterError);
    }
    if (!Allows(file.ReadRight()) && !Allows(file.ReadWriteRight())) {
        return Fail(Status::AuthenticationError);
    }
    const size_t offset = card::LittleEndian(command.subspan(2, 3));
    const size_t length = card::LittleEndian(command.subspan(5, 3));
    const bool toEnd = length == 0;
    if (offset >= file.Size() || (!toEnd && offset + length > file.Size())) {
        return Fail(Status::BoundaryError);
    }
    const size_t end = toEnd ? file.Size() : offset + length;
    Bytes data(file.data.begin() + static_cast<std::ptrdiff_t>(offset),
               file.data.begin() + static_cast<std::ptrdiff_t>(end));
    Protect protect = Protect::Plain;
    switch (static_cast<CommMode>(EffectiveComm(file, true))) {
    case CommMode::Maced: protect = Protect::Maced; break;
    case CommMode::Enciphered: protect = toEnd ? Protect::EncipheredToEnd : Protect::Enciphered; break;
    default: break;
    }
    return Reply{Status::Ok, std::move(data), protect, {}, kFrameData};
}

DesfireApp::Reply DesfireApp::WriteData(std::span<const uint8_t> command) {
    if (command.size() < 8) {
        return Fail(Status::LengthError);
    }
    Status refusal{};
    File* found = SelectedFile(command[1], refusal);
    if (found == nullptr) {
        return Fail(refusal);
    }
    File& file = *found;
    if (!IsDataFile(file)) {
        return Fail(Status::ParameterError);
    }
    if (!Allows(file.WriteRight()) && !Allows(file.ReadWriteRight())) {
        return Fail(Status::AuthenticationError);
    }
    const size_t offset = card::LittleEndian(command.subspan(2, 3));
    const size_t length = card::LittleEndian(command.subspan(5, 3));
    if (length == 0 || offset + length > file.Size()) {
        return Fail(Status::BoundaryError);
    }
    const auto data = CommandData(command, 8, EffectiveComm(file, false), length);
    if (!data) {
        return Fail(Status::IntegrityError);
    }
    Bytes& target = file.type == FileType::BackupData ? file.pending : file.data;
    std::copy(data->begin(), data->end(), target.begin() + static_cast<std::ptrdiff_t>(offset));
    file.dirty = file.dirty || file.type == FileType::BackupData;
    return Reply{};
}

DesfireApp::Reply DesfireApp::CommitTransaction() {
    Application* app = Selected();
    if (app == nullptr) {
        return Fail(Status::PermissionDenied);
    }
    for (auto& [no, file] : app->files) {
        file.Commit();
    }
    return Reply{};
}

DesfireApp::Reply DesfireApp::AbortTransaction() {
    Application* app = Selected();
    if (app == nullptr) {
        return Fail(Status::PermissionDenied);
    }
    for (auto& [no, file] : app->files) {
        file.Abort();
    }
    return Reply{};
}

}  // namespace sim::desfire
