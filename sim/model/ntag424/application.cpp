// SPDX-License-Identifier: Apache-2.0
// Framing, selection and the ISO/IEC 7816-4 commands; the native commands
// are in native_commands.cpp.
#include "sim/model/ntag424/application.h"

#include <algorithm>
#include <utility>

#include "sim/model/ntag424/sdm_mirror.h"

namespace sim::ntag424 {

namespace {

constexpr uint16_t kSwOk = 0x9000;
constexpr uint16_t kSwWrongLength = 0x6700;
constexpr uint16_t kSwSecurity = 0x6982;
constexpr uint16_t kSwConditions = 0x6985;
constexpr uint16_t kSwNotFound = 0x6A82;
constexpr uint16_t kSwWrongP1P2 = 0x6A86;
constexpr uint16_t kSwUnknownIns = 0x6D00;
constexpr uint16_t kSwUnknownCla = 0x6E00;

constexpr std::array<uint8_t, 7> kPiccName{0xD2, 0x76, 0x00, 0x00, 0x85, 0x01, 0x00};
constexpr std::array<uint8_t, 7> kApplicationName{0xD2, 0x76, 0x00, 0x00, 0x85, 0x01, 0x01};

// The CC file at delivery: T4T mapping 2.0, MLe 256, MLc 255, the NDEF file
// (E104, 256 bytes, free read and write) and the proprietary file (E105,
// 128 bytes, read with key 2, write with key 3).
constexpr std::array<uint8_t, 23> kCapabilityContainer{0x00, 0x17, 0x20, 0x01, 0x00, 0x00, 0xFF, 0x04,
                                                       0x06, 0xE1, 0x04, 0x01, 0x00, 0x00, 0x00, 0x05,
                                                       0x06, 0xE1, 0x05, 0x00, 0x80, 0x82, 0x83};

Bytes Status(uint16_t sw) { return Bytes{static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)}; }

}  // namespace

Application::Application(std::span<const uint8_t> uid, RandomSource random)
    : uid_(uid.begin(), uid.end()),
      random_(std::move(random)),
      files_{File{0x01, 0xE103, Bytes(32, 0x00), FileSettings{0x00, {kFree, 0x0, 0x0, 0x0}, std::nullopt}},
             File{0x02, 0xE104, Bytes(256, 0x00), FileSettings{0x00, {kFree, kFree, kFree, 0x0}, std::nullopt}},
             File{0x03, 0xE105, Bytes(128, 0x00), FileSettings{0x03, {0x2, 0x3, 0x3, 0x0}, std::nullopt}}} {
    std::copy(kCapabilityContainer.begin(), kCapabilityContainer.end(), files_[0].data.begin());
}

void Application::Reset() {
    session_.End();
    pending_ = Pending::None;
    sdmRun_.reset();
    applicationSelected_ = false;
    currentFile_ = nullptr;
}

Application::File* Application::FileByNumber(uint8_t number) {
    for (File& file : files_) {
        if (file.number == number) {
            return &file;
        }
    }
    return nullptr;
}

Bytes Application::Process(std::span<const uint8_t> apdu) {
    // A read run lasts while reads of the NDEF file follow one another.
    std::optional<SdmRun> run = std::exchange(sdmRun_, std::nullopt);
    if (apdu.size() < 4) {
        return Status(kSwWrongLength);
    }
    if (apdu[0] == 0x90) {
        // 90 INS 00 00 [Lc data] 00
        const bool shortForm = apdu.size() == 5;
        if (!shortForm && (apdu.size() < 6 || apdu.size() != 6u + apdu[4])) {
            return Status(kSwWrongLength);
        }
        if (apdu.back() != 0x00) {
            return Status(kSwWrongLength);
        }
        if (apdu[2] != 0x00 || apdu[3] != 0x00) {
            return Status(kSwWrongP1P2);
        }
        return Native(apdu[1], shortForm ? std::span<const uint8_t>{} : apdu.subspan(5, apdu[4]), run);
    }
    if (apdu[0] != 0x00) {
        return Status(kSwUnknownCla);
    }
    if (pending_ == Pending::AuthFirst || pending_ == Pending::AuthNonFirst) {
        session_.End();  // an authentication half done is abandoned
    }
    pending_ = Pending::None;
    switch (apdu[1]) {
    case 0xA4: return Select(apdu);
    case 0xB0: return ReadBinary(apdu, run);
    case 0xD6: return UpdateBinary(apdu);
    default: return Status(kSwUnknownIns);
    }
}

Bytes Application::Select(std::span<const uint8_t> apdu) {
    // 00 A4 P1 P2 Lc data [Le]; no FCI exists, so P2 00 and 0C answer alike.
    if (apdu.size() < 5 || (apdu.size() != 5u + apdu[4] && apdu.size() != 6u + apdu[4])) {
        return Status(kSwWrongLength);
    }
    const uint8_t p1 = apdu[2];
    const uint8_t p2 = apdu[3];
    if (p2 != 0x00 && p2 != 0x0C) {
        return Status(kSwWrongP1P2);
    }
    const auto data = apdu.subspan(5, apdu[4]);
    const auto enterPicc = [&] {
        if (applicationSelected_) {
            session_.End();
        }
        applicationSelected_ = false;
        currentFile_ = nullptr;
        return Status(kSwOk);
    };
    const auto isId = [&](uint16_t id) {
        return data.size() == 2 && data[0] == static_cast<uint8_t>(id >> 8) && data[1] == static_cast<uint8_t>(id);
    };
    switch (p1) {
    case 0x00:
    case 0x02:
        if (p1 == 0x00 && (data.empty() || isId(0x3F00))) {
            return enterPicc();
        }
        if (applicationSelected_) {
            for (File& file : files_) {
                if (isId(file.isoId)) {
                    currentFile_ = &file;
                    return Status(kSwOk);
                }
            }
        }
        return Status(kSwNotFound);
    case 0x01:  // the application answers by name only
        return Status(kSwNotFound);
    case 0x03:
        return enterPicc();
    case 0x04:
        if (std::equal(data.begin(), data.end(), kPiccName.begin(), kPiccName.end())) {
            return enterPicc();
        }
        if (std::equal(data.begin(), data.end(), kApplicationName.begin(), kApplicationName.end())) {
            // Selecting it again keeps the authentication.
            applicationSelected_ = true;
            currentFile_ = nullptr;
            return Status(kSwOk);
        }
        return Status(kSwNotFound);
    default:
        return Status(kSwWrongP1P2);
    }
}

std::optional<uint16_t> Application::ResolveBinary(uint8_t p1, uint8_t p2, File*& file, uint32_t& offset) {
    if ((p1 & 0x80) != 0) {
        if ((p1 & 0x60) != 0) {
            return kSwWrongP1P2;
        }
        const uint8_t sfi = p1 & 0x1F;
        if (sfi != 0) {
            File* found = applicationSelected_ ? FileByNumber(sfi) : nullptr;
            if (found == nullptr) {
                return kSwNotFound;
            }
            currentFile_ = found;
        }
        offset = p2;
    } else {
        offset = static_cast<uint32_t>(p1) << 8 | p2;
    }
    file = currentFile_;
    if (file == nullptr) {
        return kSwConditions;
    }
    return std::nullopt;
}

Bytes Application::ReadBinary(std::span<const uint8_t> apdu, std::optional<SdmRun>& run) {
    if (apdu.size() != 5) {
        return Status(kSwWrongLength);
    }
    File* file = nullptr;
    uint32_t offset = 0;
    if (const auto sw = ResolveBinary(apdu[2], apdu[3], file, offset)) {
        return Status(*sw);
    }
    if (session_.Active()) {
        return Status(kSwSecurity);
    }
    const AccessRights& a = file->settings.access;
    const bool sdm = file->settings.sdm.has_value();
    if (a.read != kFree && a.readWrite != kFree && !(sdm && file->settings.sdm->Maced())) {
        return Status(kSwSecurity);
    }
    if (offset >= file->data.size()) {
        return Status(kSwWrongP1P2);
    }
    Bytes out;
    if (sdm) {
        uint8_t refusal = 0;
        const auto image = SdmImage(*file, Via::Iso, run, refusal);
        if (!image) {
            return Status(kSwSecurity);
        }
        out = *image;
    } else {
        out = file->data;
    }
    const size_t le = apdu[4] == 0 ? 256 : apdu[4];
    const size_t length = std::min(le, out.size() - offset);
    Bytes answer(out.begin() + offset, out.begin() + static_cast<std::ptrdiff_t>(offset + length));
    const Bytes ok = Status(kSwOk);
    answer.insert(answer.end(), ok.begin(), ok.end());
    return answer;
}

Bytes Application::UpdateBinary(std::span<const uint8_t> apdu) {
    if (apdu.size() < 6 || apdu.size() != 5u + apdu[4]) {
        return Status(kSwWrongLength);
    }
    File* file = nullptr;
    uint32_t offset = 0;
    if (const auto sw = ResolveBinary(apdu[2], apdu[3], file, offset)) {
        return Status(*sw);
    }
    const AccessRights& a = file->settings.access;
    if (session_.Active() || (a.write != kFree && a.readWrite != kFree)) {
        return Status(kSwSecurity);
    }
    const auto data = apdu.subspan(5, apdu[4]);
    if (offset + data.size() > file->data.size()) {
        return Status(kSwConditions);
    }
    std::copy(data.begin(), data.end(), file->data.begin() + offset);
    return Status(kSwOk);
}

std::optional<Bytes> Application::SdmImage(File& file, Via via, std::optional<SdmRun>& run, uint8_t& status) {
    if (run && run->via == via) {
        sdmRun_ = std::move(run);
        return sdmRun_->image;
    }
    const SdmSettings& sdm = *file.settings.sdm;
    if (sdm.readCtr) {
        if (file.readCtr >= 0xFFFFFF) {
            status = 0x1E;  // overflow
            return std::nullopt;
        }
        if (sdm.readCtrLimit && file.readCtr >= sdm.readCtrLimitValue) {
            status = 0x9D;
            return std::nullopt;
        }
        ++file.readCtr;
    }
    Bytes padding(kBlock);
    random_(padding);
    sdmRun_ = SdmRun{via, MirrorSdm(file.data, sdm, uid_, file.readCtr, keys_, padding)};
    return sdmRun_->image;
}

}  // namespace sim::ntag424
