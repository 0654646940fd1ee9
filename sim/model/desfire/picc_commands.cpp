// SPDX-License-Identifier: Apache-2.0
// The PICC-level commands: version, applications, format, free memory and
// the EV1 configuration.
#include <algorithm>

#include "card/crc.h"
#include "card/little_endian.h"
#include "sim/model/desfire/application.h"

namespace sim::desfire {

namespace ks = card::desfire::keysettings;
namespace ks2 = card::desfire::keysettings2;

namespace {
// Production batch, week and year of the simulated chips (week and year in
// BCD, as the tools print them).
constexpr uint8_t kBatch[] = {0x54, 0x4C, 0x56, 0x52, 0x4E};
constexpr uint8_t kWeek = 0x12;
constexpr uint8_t kYear = 0x26;
}  // namespace

DesfireApp::Reply DesfireApp::GetVersion() {
    const auto storage = static_cast<uint8_t>(storage_);
    // Vendor NXP, type DESFire, subtype 1, version 1.0 (hardware) / 1.4
    // (software), storage size, ISO/IEC 14443-2 and -3.
    Bytes data{0x04, 0x01, 0x01, 0x01, 0x00, storage, 0x05, 0x04, 0x01, 0x01, 0x01, 0x04, storage, 0x05};
    if (picc_.randomUid) {
        data.insert(data.end(), 7, 0x00);  // the UID stays hidden behind GetCardUID
    } else {
        data.insert(data.end(), uid_.begin(), uid_.end());
    }
    data.insert(data.end(), std::begin(kBatch), std::end(kBatch));
    data.push_back(kWeek);
    data.push_back(kYear);
    return Reply{Status::Ok, std::move(data), Protect::Plain, {7, 7}, kFrameData};
}

DesfireApp::Reply DesfireApp::GetApplicationIds() {
    if (selected_) {
        return Fail(Status::PermissionDenied);
    }
    if (!MayList()) {
        return Fail(Status::AuthenticationError);
    }
    Bytes data;
    for (const auto& app : picc_.applications) {
        card::AppendLittleEndian(data, app.aid, 3);
    }
    // 19 AIDs to a frame.
    return Reply{Status::Ok, std::move(data), Protect::Plain, {}, 19 * 3};
}

DesfireApp::Reply DesfireApp::GetDfNames() {
    if (selected_) {
        return Fail(Status::PermissionDenied);
    }
    if (!MayList()) {
        return Fail(Status::AuthenticationError);
    }
    Reply reply{Status::Ok, {}, Protect::Plain, {}, kFrameData};
    // One application to a frame.
    for (const auto& app : picc_.applications) {
        if (!app.isoFid) {
            continue;
        }
        const size_t before = reply.data.size();
        card::AppendLittleEndian(reply.data, app.aid, 3);
        card::AppendLittleEndian(reply.data, *app.isoFid, 2);
        reply.data.insert(reply.data.end(), app.dfName.begin(), app.dfName.end());
        reply.frames.push_back(reply.data.size() - before);
    }
    if (!reply.frames.empty()) {
        reply.frames.pop_back();
    }
    return reply;
}

DesfireApp::Reply DesfireApp::SelectApplication(std::span<const uint8_t> p) {
    if (p.size() != 3) {
        return Fail(Status::LengthError);
    }
    AbortAll();
    session_.End();
    const uint32_t aid = card::LittleEndian(p);
    if (aid == 0) {
        selected_.reset();
        return Reply{};
    }
    if (picc_.Find(aid) == nullptr) {
        selected_.reset();
        return Fail(Status::ApplicationNotFound);
    }
    selected_ = aid;
    return Reply{};
}

DesfireApp::Reply DesfireApp::CreateApplication(std::span<const uint8_t> p) {
    if (selected_) {
        return Fail(Status::PermissionDenied);
    }
    if ((picc_.keySettings & ks::kFreeCreateDelete) == 0 && !MasterAuthenticated()) {
        return Fail(Status::AuthenticationError);
    }
    if (p.size() < 5) {
        return Fail(Status::LengthError);
    }
    Application app;
    app.aid = card::LittleEndian(p.first(3));
    app.keySettings = p[3];
    app.keySettings2 = p[4];
    const auto crypto = ParseKeyCrypto(app.keySettings2);
    const size_t keyCount = app.keySettings2 & ks2::kKeyCountMask;
    if (!crypto || keyCount == 0 || keyCount > card::desfire::kMaxKeysPerApplication || app.aid == 0) {
        return Fail(Status::ParameterError);
    }
    app.crypto = *crypto;
    if (app.IsoFileIds()) {
        if (p.size() == 6 || p.size() > 7 + 16) {
            return Fail(Status::LengthError);
        }
        if (p.size() >= 7) {
            app.isoFid = static_cast<uint16_t>(card::LittleEndian(p.subspan(5, 2)));
            app.dfName.assign(p.begin() + 7, p.end());
        }
    } else if (p.size() != 5) {
        return Fail(Status::LengthError);
    }
    for (const auto& other : picc_.applications) {
        const bool sameName = !app.dfName.empty() && other.dfName == app.dfName;
        const bool sameFid = app.isoFid && other.isoFid == app.isoFid;
        if (other.aid == app.aid || sameName || sameFid) {
            return Fail(Status::DuplicateError);
        }
    }
    if (picc_.applications.size() >= card::desfire::kMaxApplications) {
        return Fail(Status::CountError);
    }
    app.keys.assign(keyCount, DefaultKey(app.crypto));
    picc_.applications.push_back(std::move(app));
    return Reply{};
}

DesfireApp::Reply DesfireApp::DeleteApplication(std::span<const uint8_t> p) {
    if (p.size() != 3) {
        return Fail(Status::LengthError);
    }
    const uint32_t aid = card::LittleEndian(p);
    if (aid == 0) {
        return Fail(Status::ParameterError);
    }
    if (picc_.Find(aid) == nullptr) {
        return Fail(Status::ApplicationNotFound);
    }
    // The PICC master key, or the application's own master key.
    const bool levelFits = !selected_ || *selected_ == aid;
    if (!levelFits || !MasterAuthenticated()) {
        return Fail(Status::AuthenticationError);
    }
    std::erase_if(picc_.applications, [aid](const Application& app) { return app.aid == aid; });
    if (selected_ == aid) {
        selected_.reset();
    }
    return Reply{};
}

DesfireApp::Reply DesfireApp::FormatPicc() {
    if (selected_ || !MasterAuthenticated()) {
        return Fail(Status::AuthenticationError);
    }
    if (picc_.formatDisabled) {
        return Fail(Status::PermissionDenied);
    }
    picc_.applications.clear();
    return Reply{};
}

DesfireApp::Reply DesfireApp::FreeMem() {
    Bytes data;
    card::AppendLittleEndian(data, static_cast<uint32_t>(Capacity() - picc_.Used()), 3);
    return Reply{Status::Ok, std::move(data), Protect::Plain, {}, kFrameData};
}

std::optional<Bytes> DesfireApp::RandomId() {
    if (!picc_.randomUid) {
        return std::nullopt;
    }
    Bytes id{0x08, 0, 0, 0};
    for (size_t i = 1; i < id.size(); ++i) {
        id[i] = static_cast<uint8_t>(random_());
    }
    return id;
}

DesfireApp::Reply DesfireApp::GetCardUid() {
    if (session_.Active() == Scheme::None) {
        return Fail(Status::AuthenticationError);
    }
    return Reply{Status::Ok, uid_, Protect::Enciphered, {}, kFrameData};
}

// 5C option cryptogram: 00 the configuration byte, 01 the default key (24
// bytes and its version), 02 the ATS (TL first).
DesfireApp::Reply DesfireApp::SetConfiguration(std::span<const uint8_t> command) {
    if (selected_ || !MasterAuthenticated()) {
        return Fail(Status::AuthenticationError);
    }
    if (command.size() < 3) {
        return Fail(Status::LengthError);
    }
    const uint8_t option = command[1];
    auto plain = session_.Decipher(command.subspan(2));
    if (!plain) {
        return Fail(Status::LengthError);
    }
    size_t length = 0;
    switch (option) {
    case 0x00: length = 1; break;
    case 0x01: length = 25; break;
    case 0x02: length = (*plain)[0]; break;
    default: return Fail(Status::ParameterError);
    }
    const size_t crcLength = session_.Active() == Scheme::Legacy ? 2 : 4;
    // The ATS may be followed by 80 after its checksum.
    if (length + crcLength < plain->size() && (*plain)[length + crcLength] == 0x80) {
        (*plain)[length + crcLength] = 0x00;
    }
    if (length == 0 || length > plain->size() || !session_.ChecksumHolds(command.first(2), *plain, length)) {
        return Fail(Status::IntegrityError);
    }
    switch (option) {
    case 0x00:
        // Both settings are for good: neither bit can be cleared again.
        picc_.formatDisabled = picc_.formatDisabled || ((*plain)[0] & 0x01) != 0;
        picc_.randomUid = picc_.randomUid || ((*plain)[0] & 0x02) != 0;
        break;
    case 0x01:
        picc_.defaultKey.assign(plain->begin(), plain->begin() + 24);
        picc_.defaultKeyVersion = (*plain)[24];
        break;
    default:
        if (length < 2 || length > 20) {
            return Fail(Status::ParameterError);
        }
        picc_.userAts.assign(plain->begin(), plain->begin() + static_cast<std::ptrdiff_t>(length));
        break;
    }
    return Reply{};
}

}  // namespace sim::desfire
