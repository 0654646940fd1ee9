// SPDX-License-Identifier: Apache-2.0
#include "sim/model/desfire/application.h"

#include <algorithm>

#include "card/little_endian.h"

namespace sim::desfire {

namespace cmd = card::desfire::cmd;
using card::desfire::CommMode;
using card::desfire::FileType;

namespace {

constexpr std::array<uint8_t, 2> kSwOk{0x90, 0x00};
constexpr std::array<uint8_t, 2> kSwWrongLength{0x67, 0x00};
constexpr std::array<uint8_t, 2> kSwNotFound{0x6A, 0x82};
constexpr std::array<uint8_t, 2> kSwWrongParameters{0x6A, 0x86};
constexpr std::array<uint8_t, 2> kSwUnknownInstruction{0x6D, 0x00};

size_t PaddedLength(size_t length, size_t block) { return (length + block - 1) / block * block; }

}  // namespace

DesfireApp::DesfireApp(Storage storage, std::span<const uint8_t> uid, uint32_t seed)
    : storage_(storage), uid_(uid.begin(), uid.end()), random_(seed) {}

// The user memory of a fresh card: more than the nominal size, as EV1
// cards report it in FreeMem.
size_t DesfireApp::Capacity() const {
    switch (storage_) {
    case Storage::k2K: return 2336;
    case Storage::k4K: return 4864;
    case Storage::k8K: return 7936;
    }
    return 0;
}

std::span<const uint8_t> DesfireApp::Ats() const {
    if (!picc_.userAts.empty()) {
        return picc_.userAts;
    }
    return kAts;
}

void DesfireApp::AbortAll() {
    for (auto& app : picc_.applications) {
        for (auto& [no, file] : app.files) {
            file.Abort();
        }
    }
}

void DesfireApp::Reset() {
    AbortAll();
    session_.End();
    selected_.reset();
    outgoing_.clear();
    incoming_.clear();
}

Bytes DesfireApp::Process(std::span<const uint8_t> frame) {
    if (frame.empty()) {
        return {static_cast<uint8_t>(Status::LengthError)};
    }
    if (frame.size() >= 5 && frame[0] == card::desfire::kWrappedClass && frame[2] == 0x00 && frame[3] == 0x00) {
        return Wrapped(frame);
    }
    if (frame[0] == 0x00 && frame.size() >= 4) {
        return Iso(frame);
    }
    return Native(frame);
}

Bytes DesfireApp::Native(std::span<const uint8_t> frame) { return Execute(frame); }

// 90 INS 00 00 [Lc data] [Le]: the native command INS data; the answer's
// status byte moves to the end, after 91.
Bytes DesfireApp::Wrapped(std::span<const uint8_t> apdu) {
    Bytes command{apdu[1]};
    if (apdu.size() > 5) {
        const size_t lc = apdu[4];
        if (apdu.size() != 5 + lc && apdu.size() != 6 + lc) {
            return Bytes(kSwWrongLength.begin(), kSwWrongLength.end());
        }
        command.insert(command.end(), apdu.begin() + 5, apdu.begin() + 5 + static_cast<std::ptrdiff_t>(lc));
    }
    const Bytes answer = Execute(command);
    Bytes out(answer.begin() + 1, answer.end());
    out.push_back(card::desfire::kWrappedStatus);
    out.push_back(answer[0]);
    return out;
}

// ISO/IEC 7816-4 commands: only SELECT of the DESFire application, which is
// selected from the start (and stays the PICC level).
Bytes DesfireApp::Iso(std::span<const uint8_t> apdu) {
    if (apdu[1] != 0xA4) {
        return Bytes(kSwUnknownInstruction.begin(), kSwUnknownInstruction.end());
    }
    if (apdu[2] != 0x04 || apdu.size() < 5) {
        return Bytes(kSwWrongParameters.begin(), kSwWrongParameters.end());
    }
    const size_t lc = apdu[4];
    if (apdu.size() < 5 + lc) {
        return Bytes(kSwWrongLength.begin(), kSwWrongLength.end());
    }
    const auto name = apdu.subspan(5, lc);
    if (!std::equal(name.begin(), name.end(), std::begin(card::desfire::kIsoDfName),
                    std::end(card::desfire::kIsoDfName))) {
        return Bytes(kSwNotFound.begin(), kSwNotFound.end());
    }
    Reset();
    return Bytes(kSwOk.begin(), kSwOk.end());
}

Bytes DesfireApp::Execute(std::span<const uint8_t> command) {
    if (command[0] == cmd::kAdditionalFrame) {
        const auto more = command.subspan(1);
        if (!outgoing_.empty()) {
            return NextFrame();
        }
        if (session_.Pending()) {
            return Send(FinishAuthentication(more));
        }
        if (!incoming_.empty()) {
            incoming_.insert(incoming_.end(), more.begin(), more.end());
            if (Missing(incoming_) > 0) {
                return {static_cast<uint8_t>(Status::AdditionalFrame)};
            }
            const Bytes whole = std::move(incoming_);
            incoming_.clear();
            return Send(Dispatch(whole));
        }
        return {static_cast<uint8_t>(Status::CommandAborted)};
    }
    // A new command drops any chain half done.
    outgoing_.clear();
    incoming_.clear();
    session_.DropPending();
    if (Missing(command) > 0) {
        incoming_.assign(command.begin(), command.end());
        return {static_cast<uint8_t>(Status::AdditionalFrame)};
    }
    return Send(Dispatch(command));
}

size_t DesfireApp::Missing(std::span<const uint8_t> command) const {
    if (command[0] != cmd::kWriteData || command.size() < 8 || !selected_) {
        return 0;
    }
    Status refusal = Status::Ok;
    const File* file = SelectedFile(command[1], refusal);
    if (file == nullptr) {
        return 0;
    }
    const size_t length = card::LittleEndian(command.subspan(5, 3));
    size_t data = length;
    switch (EffectiveComm(*file, false)) {
    case static_cast<uint8_t>(CommMode::Maced):
        data += session_.Active() == Scheme::None ? 0 : session_.MacLength();
        break;
    case static_cast<uint8_t>(CommMode::Enciphered):
        if (session_.Active() != Scheme::None) {
            data = PaddedLength(length + (session_.Active() == Scheme::Legacy ? 2 : 4), session_.BlockSize());
        }
        break;
    default: break;
    }
    const size_t total = 8 + data;
    return total > command.size() ? total - command.size() : 0;
}

Bytes DesfireApp::Send(Reply reply) {
    const auto status = static_cast<uint8_t>(reply.status);
    if (reply.status == Status::AdditionalFrame) {
        Bytes out{status};
        out.insert(out.end(), reply.data.begin(), reply.data.end());
        return out;
    }
    if (reply.status != Status::Ok) {
        // An error ends an EV1 session: its IV chain is broken.
        if (session_.Active() == Scheme::Ev1) {
            session_.End();
        }
        return {status};
    }
    switch (reply.protect) {
    case Protect::Plain: outgoing_ = session_.AnswerPlain(reply.data, status); break;
    case Protect::Maced: outgoing_ = session_.AnswerMaced(reply.data, status); break;
    case Protect::Enciphered: outgoing_ = session_.AnswerEnciphered(reply.data, status, false); break;
    case Protect::EncipheredToEnd: outgoing_ = session_.AnswerEnciphered(reply.data, status, true); break;
    case Protect::None: outgoing_ = std::move(reply.data); break;
    }
    outgoingFrames_ = std::move(reply.frames);
    std::reverse(outgoingFrames_.begin(), outgoingFrames_.end());
    outgoingFrameSize_ = reply.frameSize;
    return NextFrame();
}

Bytes DesfireApp::NextFrame() {
    size_t size = outgoingFrameSize_;
    if (!outgoingFrames_.empty()) {
        size = outgoingFrames_.back();
        outgoingFrames_.pop_back();
    }
    const size_t n = std::min(size, outgoing_.size());
    const bool last = n == outgoing_.size();
    Bytes out{static_cast<uint8_t>(last ? Status::Ok : Status::AdditionalFrame)};
    out.insert(out.end(), outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(n));
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(n));
    if (last) {
        outgoingFrames_.clear();
    }
    return out;
}

DesfireApp::Reply DesfireApp::Dispatch(std::span<const uint8_t> command) {
    const uint8_t code = command[0];
    const auto p = command.subspan(1);
    switch (code) {
    // Commands whose data is enciphered or MACed check it themselves.
    case cmd::kAuthenticateLegacy:
    case cmd::kAuthenticateIso:
    case cmd::kAuthenticateAes: return Authenticate(code, p);
    case cmd::kChangeKeySettings: return ChangeKeySettings(command);
    case cmd::kChangeKey: return ChangeKey(command);
    case cmd::kSetConfiguration: return SetConfiguration(command);
    case cmd::kWriteData: return WriteData(command);
    case cmd::kCredit:
    case cmd::kDebit:
    case cmd::kLimitedCredit: return ChangeValue(command);
    default: break;
    }
    session_.CommandPlain(command);
    switch (code) {
    case cmd::kGetVersion: return p.empty() ? GetVersion() : Fail(Status::LengthError);
    case cmd::kGetApplicationIds: return p.empty() ? GetApplicationIds() : Fail(Status::LengthError);
    case cmd::kGetDfNames: return p.empty() ? GetDfNames() : Fail(Status::LengthError);
    case cmd::kSelectApplication: return SelectApplication(p);
    case cmd::kCreateApplication: return CreateApplication(p);
    case cmd::kDeleteApplication: return DeleteApplication(p);
    case cmd::kFormatPicc: return p.empty() ? FormatPicc() : Fail(Status::LengthError);
    case cmd::kFreeMem: return p.empty() ? FreeMem() : Fail(Status::LengthError);
    case cmd::kGetCardUid: return p.empty() ? GetCardUid() : Fail(Status::LengthError);
    case cmd::kGetKeySettings: return p.empty() ? GetKeySettings() : Fail(Status::LengthError);
    case cmd::kGetKeyVersion: return GetKeyVersion(p);
    case cmd::kGetFileIds: return p.empty() ? GetFileIds(false) : Fail(Status::LengthError);
    case cmd::kGetIsoFileIds: return p.empty() ? GetFileIds(true) : Fail(Status::LengthError);
    case cmd::kGetFileSettings: return GetFileSettings(p);
    case cmd::kCreateStdDataFile: return CreateDataFile(FileType::StandardData, p);
    case cmd::kCreateBackupDataFile: return CreateDataFile(FileType::BackupData, p);
    case cmd::kCreateValueFile: return CreateValueFile(p);
    case cmd::kReadData: return ReadData(command);
    case cmd::kGetValue: return GetValue(command);
    case cmd::kCommitTransaction: return p.empty() ? CommitTransaction() : Fail(Status::LengthError);
    case cmd::kAbortTransaction: return p.empty() ? AbortTransaction() : Fail(Status::LengthError);
    default: return Fail(Status::IllegalCommand);
    }
}

Application* DesfireApp::Selected() { return selected_ ? picc_.Find(*selected_) : nullptr; }

const Application* DesfireApp::Selected() const { return const_cast<DesfireApp*>(this)->Selected(); }

File* DesfireApp::SelectedFile(uint8_t no, Status& refusal) {
    Application* app = Selected();
    if (app == nullptr) {
        refusal = Status::PermissionDenied;
        return nullptr;
    }
    const auto found = app->files.find(no);
    if (found == app->files.end()) {
        refusal = Status::FileNotFound;
        return nullptr;
    }
    return &found->second;
}

const File* DesfireApp::SelectedFile(uint8_t no, Status& refusal) const {
    return const_cast<DesfireApp*>(this)->SelectedFile(no, refusal);
}

bool DesfireApp::Allows(uint8_t right) const {
    if (right == card::desfire::kAccessFree) {
        return true;
    }
    return right != card::desfire::kAccessNever && session_.Active() != Scheme::None && session_.KeyNo() == right;
}

bool DesfireApp::MayList() const {
    const auto* app = Selected();
    const uint8_t settings = app != nullptr ? app->keySettings : picc_.keySettings;
    return (settings & card::desfire::keysettings::kFreeDirectoryList) != 0 || MasterAuthenticated();
}

uint8_t DesfireApp::EffectiveComm(const File& file, bool reading) const {
    const uint8_t one = reading ? file.ReadRight() : file.WriteRight();
    if (one == card::desfire::kAccessFree || file.ReadWriteRight() == card::desfire::kAccessFree) {
        return static_cast<uint8_t>(CommMode::Plain);
    }
    return file.comm;
}

std::optional<Bytes> DesfireApp::CommandData(std::span<const uint8_t> command, size_t header, uint8_t comm,
                                             size_t length) {
    const auto rest = command.subspan(std::min(header, command.size()));
    if (comm == static_cast<uint8_t>(CommMode::Plain) || session_.Active() == Scheme::None) {
        if (rest.size() != length) {
            return std::nullopt;
        }
        session_.CommandPlain(command);
        return Bytes(rest.begin(), rest.end());
    }
    if (comm == static_cast<uint8_t>(CommMode::Maced)) {
        if (rest.size() != length + session_.MacLength() ||
            !session_.CommandMaced(command.first(header + length), header, rest.subspan(length))) {
            return std::nullopt;
        }
        return Bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(length));
    }
    const auto plain = session_.Decipher(rest);
    if (!plain || !session_.ChecksumHolds(command.first(header), *plain, length)) {
        return std::nullopt;
    }
    return Bytes(plain->begin(), plain->begin() + static_cast<std::ptrdiff_t>(length));
}

Key DesfireApp::DefaultKey(KeyCrypto crypto) const {
    Key key{Bytes(picc_.defaultKey.begin(), picc_.defaultKey.begin() + static_cast<std::ptrdiff_t>(KeyLength(crypto))),
            picc_.defaultKeyVersion};
    return key;
}

}  // namespace sim::desfire
