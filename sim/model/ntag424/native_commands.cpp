// SPDX-License-Identifier: Apache-2.0
// The native commands: authentication, versions, files, keys, SDM
// counters, the signature and the configuration.
#include <algorithm>
#include <utility>

#include "card/crc.h"
#include "sim/model/ntag424/application.h"
#include "sim/model/ntag424/read_sig.h"

namespace sim::ntag424 {

namespace {

// Return codes (SW2 after 91).
constexpr uint8_t kOk = 0x00;
// Return codes, sent after 91 in the status word.
constexpr uint8_t kCommandNotFound = 0x0B;
constexpr uint8_t kIllegalCommand = 0x1C;
constexpr uint8_t kIntegrityError = 0x1E;
constexpr uint8_t kNoSuchKey = 0x40;
constexpr uint8_t kLengthError = 0x7E;
constexpr uint8_t kPermissionDenied = 0x9D;
constexpr uint8_t kParameterError = 0x9E;
constexpr uint8_t kAuthenticationError = 0xAE;
constexpr uint8_t kAdditionalFrame = 0xAF;
constexpr uint8_t kBoundaryError = 0xBE;
constexpr uint8_t kFileNotFound = 0xF0;

namespace ins {
constexpr uint8_t kAuthenticateEv2First = 0x71;
constexpr uint8_t kAuthenticateEv2NonFirst = 0x77;
constexpr uint8_t kAdditionalFrame = 0xAF;
constexpr uint8_t kGetVersion = 0x60;
constexpr uint8_t kGetCardUid = 0x51;
constexpr uint8_t kSetConfiguration = 0x5C;
constexpr uint8_t kChangeKey = 0xC4;
constexpr uint8_t kGetKeyVersion = 0x64;
constexpr uint8_t kChangeFileSettings = 0x5F;
constexpr uint8_t kGetFileSettings = 0xF5;
constexpr uint8_t kGetFileCounters = 0xF6;
constexpr uint8_t kReadData = 0xAD;
constexpr uint8_t kWriteData = 0x8D;
constexpr uint8_t kReadSig = 0x3C;
}  // namespace ins

// Limits the whole answer, secure messaging included. WireLength is compared against this.
constexpr size_t kMaxAnswer = 256;  // data of one answer, secure messaging included

// Reads a 24-bit value least significant byte first. The span must hold at least 3 bytes.
uint32_t Three(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16;
}

// The answer's length with the secure messaging of its mode.
size_t WireLength(size_t data, CommMode mode) {
    // Full mode always adds padding, at least one byte, and then the MAC. For example, 10 bytes
    // become 16+8=24 and 16 bytes become 32+8=40.
    switch (mode) {
    case CommMode::Mac: return data + kMacLength;
    case CommMode::Full: return (data / kBlock + 1) * kBlock + kMacLength;
    default: return data;
    }
}

}  // namespace

// An AF frame continues the pending multi-frame command. Any other command first clears the
// pending state and then dispatches.
Bytes Application::Native(uint8_t command, std::span<const uint8_t> data, std::optional<SdmRun>& run) {
    if (command == ins::kAdditionalFrame) {
        // The exchange clears pending_, so an AF with nothing pending fails with 1C. The
        // continuing cases restore pending_ because their handlers read it.
        const Pending pending = std::exchange(pending_, Pending::None);
        switch (pending) {
        case Pending::Version2:
        case Pending::Version3:
            pending_ = pending;
            return Finish(data.empty() ? ContinueVersion() : Fail(kLengthError));
        case Pending::AuthFirst:
        case Pending::AuthNonFirst:
            pending_ = pending;
            return Finish(FinishAuthentication(data));
        default: return Finish(Fail(kIllegalCommand));
        }
    }
    // Abandoning a half-done EV2 authentication ends the whole session, not only the pending step.
    if (pending_ == Pending::AuthFirst || pending_ == Pending::AuthNonFirst) {
        session_.End();  // another command abandons a half-done authentication
    }
    pending_ = Pending::None;
    // At counter 0xFFFF the next step would wrap, so every command fails with 1E, and Finish then
    // ends the session.
    if (session_.Active() && session_.Counter() == 0xFFFF) {
        return Finish(Fail(kIntegrityError));
    }
    // These three work at PICC level too. SetConfiguration checks the selection itself.
    switch (command) {
    case ins::kGetVersion: return Finish(GetVersion(data));
    case ins::kReadSig: return Finish(ReadSig(data));
    case ins::kSetConfiguration: return Finish(SetConfiguration(data));
    default: break;
    }
    if (!applicationSelected_) {
        // At PICC level only the signature and the versions are there.
        const bool known = command == ins::kAuthenticateEv2First || command == ins::kAuthenticateEv2NonFirst ||
                           command == ins::kGetCardUid || command == ins::kChangeKey ||
                           command == ins::kGetKeyVersion || command == ins::kChangeFileSettings ||
                           command == ins::kGetFileSettings || command == ins::kGetFileCounters ||
                           command == ins::kReadData || command == ins::kWriteData;
        // Known application commands get 9D here, and unknown ones get 1C.
        return Finish(Fail(known ? kPermissionDenied : kIllegalCommand));
    }
    switch (command) {
    case ins::kAuthenticateEv2First: return Finish(AuthenticateFirst(data));
    case ins::kAuthenticateEv2NonFirst: return Finish(AuthenticateNonFirst(data));
    case ins::kReadData: return Finish(ReadData(data, run));
    case ins::kWriteData: return Finish(WriteData(data));
    case ins::kGetFileSettings: return Finish(GetFileSettings(data));
    case ins::kChangeFileSettings: return Finish(ChangeFileSettings(data));
    case ins::kGetFileCounters: return Finish(GetFileCounters(data));
    case ins::kChangeKey: return Finish(ChangeKey(data));
    case ins::kGetKeyVersion: return Finish(GetKeyVersion(data));
    case ins::kGetCardUid: return Finish(GetCardUid(data));
    default: return Finish(Fail(kIllegalCommand));
    }
}

// Any error ends the authentication and carries no MAC; a success while
// authenticated steps the command counter and protects the answer.
Bytes Application::Finish(Reply reply) {
    Bytes out;
    // AF counts as success, so a multi-frame step keeps the session. Any other error drops the
    // session and the pending state.
    if (reply.status != kOk && reply.status != kAdditionalFrame) {
        session_.End();
        pending_ = Pending::None;
    } else if (session_.Active() && reply.counted) {
        session_.Step();
        out = reply.answer == Answer::Mac    ? session_.MacAnswer(reply.data)
              : reply.answer == Answer::Full ? session_.FullAnswer(reply.data)
                                             : std::move(reply.data);
    } else {
        out = std::move(reply.data);
    }
    // Every answer, error or not, ends with the status word 91 xx.
    out.push_back(0x91);
    out.push_back(reply.status);
    return out;
}

// Without a session, or in plain mode, the body is taken as sent. Otherwise the MAC must verify,
// and in Full mode any remaining bytes are decrypted.
std::optional<Bytes> Application::Unwrap(uint8_t command, std::span<const uint8_t> header,
                                         std::span<const uint8_t> body, CommMode mode) const {
    if (!session_.Active() || mode == CommMode::Plain) {
        return Bytes(body.begin(), body.end());
    }
    Bytes rest;
    if (!session_.CheckMac(command, header, body, rest)) {
        return std::nullopt;
    }
    if (mode == CommMode::Full && !rest.empty()) {
        return session_.Decrypt(rest);
    }
    return rest;
}

// A right that matches the session's key wins and gives the file's keyed mode. Failing that, a
// free right gives Plain even inside a session. Otherwise all-never gives 9D and anything else AE.
// For example, with rights {E, 2} and key 2 the mode is keyed; with {F, 2} and no session the
// result is AE.
std::optional<CommMode> Application::Grant(std::initializer_list<uint8_t> rights, CommMode keyed,
                                           uint8_t& status) const {
    const int key = session_.KeyNo();
    bool free = false;
    bool never = true;
    for (const uint8_t right : rights) {
        if (key >= 0 && right == key) {
            return keyed;
        }
        free = free || right == kFree;
        never = never && right == kNever;
    }
    if (free) {
        return CommMode::Plain;
    }
    status = never ? kPermissionDenied : kAuthenticationError;
    return std::nullopt;
}

Application::Reply Application::GetVersion(std::span<const uint8_t> data) {
    // Inside a session the command carries a MAC whatever the file rights.
    const CommMode mode = session_.Active() ? CommMode::Mac : CommMode::Plain;
    const auto body = Unwrap(ins::kGetVersion, {}, data, mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    if (!body->empty()) {
        return Fail(kLengthError);
    }
    // Vendor NXP, type NTAG, the hardware subtype of option 0B, 1.0; size 11h (256-512 bytes), ISO 14443-4.
    versionFrames_ = {0x04, 0x04, hwSubtype_, 0x30, 0x00, 0x11, 0x05};
    // Remembers whether the exchange started MACed. If the session ends before the last frame,
    // that frame goes out plain.
    versionMaced_ = session_.Active();
    pending_ = Pending::Version2;
    // counted is false: the counter is stepped once, in ContinueVersion, for all three frames.
    return Reply{kAdditionalFrame, versionFrames_, Answer::Plain, false};
}

Application::Reply Application::ContinueVersion() {
    if (pending_ == Pending::Version2) {
        const Bytes software{0x04, 0x04, 0x02, 0x01, 0x02, 0x11, 0x05};
        versionFrames_.insert(versionFrames_.end(), software.begin(), software.end());
        pending_ = Pending::Version3;
        return Reply{kAdditionalFrame, software, Answer::Plain, false};
    }
    pending_ = Pending::None;
    // UID (zeros behind a Random ID), batch number, fab key, calendar week
    // and year of production (BCD).
    Bytes production = randomIdOn_ ? Bytes(uid_.size(), 0x00) : uid_;
    const Bytes rest{0x54, 0x4C, 0x56, 0x52, 0x40, 0x12, 0x26};
    production.insert(production.end(), rest.begin(), rest.end());
    if (!versionMaced_ || !session_.Active()) {
        return Reply{kOk, production, Answer::Plain, true};
    }
    // One MAC over all three answers, sent with the last.
    versionFrames_.insert(versionFrames_.end(), production.begin(), production.end());
    // The step comes before MacAnswer, so the MAC uses the stepped counter. Finish must not step
    // again, hence counted false below.
    session_.Step();
    Bytes maced = session_.MacAnswer(versionFrames_);
    // Keeps only the tail: the third frame's bytes and the 8-byte MAC. The first two frames were
    // already sent plain.
    Bytes last(maced.end() - static_cast<std::ptrdiff_t>(production.size() + kMacLength), maced.end());
    return Reply{kOk, last, Answer::Plain, false};
}

Application::Reply Application::AuthenticateFirst(std::span<const uint8_t> data) {
    session_.End();
    // The data is KeyNo, LenCap, then LenCap bytes (at most 6) of PCDCap2. For example, 00 00 is 2
    // bytes and 00 03 a b c is 5.
    if (data.size() < 2 || data[1] > 6 || data.size() != 2u + data[1]) {
        return Fail(kLengthError);
    }
    if (data[0] >= kKeys) {
        return Fail(kNoSuchKey);
    }
    pendingKey_ = data[0];
    pcdCap2_.assign(data.begin() + 2, data.end());
    // Pads PCDCap2 to 6 bytes with zeros, so it can be echoed back at a fixed length in part 2.
    pcdCap2_.resize(6, 0x00);
    rndB_.assign(kBlock, 0);
    random_(rndB_);
    pendingTi_.assign(4, 0);
    random_(pendingTi_);
    pending_ = Pending::AuthFirst;
    // Part 1 answers E(K, RndB) with a zero IV. The new TI is held until part 2 succeeds.
    return Reply{kAdditionalFrame, EncryptCbc(keys_[data[0]], Bytes(kBlock, 0), rndB_), Answer::Plain, false};
}

Application::Reply Application::AuthenticateNonFirst(std::span<const uint8_t> data) {
    if (data.size() != 1) {
        return Fail(kLengthError);
    }
    // NonFirst needs a running session, whose TI it keeps.
    if (!session_.Active()) {
        return Fail(kPermissionDenied);
    }
    if (data[0] >= kKeys) {
        return Fail(kNoSuchKey);
    }
    pendingKey_ = data[0];
    rndB_.assign(kBlock, 0);
    random_(rndB_);
    pending_ = Pending::AuthNonFirst;
    return Reply{kAdditionalFrame, EncryptCbc(keys_[data[0]], Bytes(kBlock, 0), rndB_), Answer::Plain, false};
}

// Part 2 of both: E(K, RndA || RndB') in, with zero IVs throughout.
Application::Reply Application::FinishAuthentication(std::span<const uint8_t> data) {
    // pending_ is read here; Native restored it just for this.
    const bool first = pending_ == Pending::AuthFirst;
    pending_ = Pending::None;
    if (data.size() != 2 * kBlock) {
        return Fail(kLengthError);
    }
    const Key& key = keys_[static_cast<size_t>(pendingKey_)];
    const Bytes zero(kBlock, 0);
    const Bytes plain = DecryptCbc(key, zero, data);
    const std::span<const uint8_t> rndA(plain.data(), kBlock);
    // The second block must be RndB rotated left by one byte. RndA is taken unchecked from the
    // first block.
    if (RotateLeft(rndB_) != Bytes(plain.begin() + kBlock, plain.end())) {
        return Fail(kAuthenticationError);
    }
    const Bytes rndA1 = RotateLeft(rndA);
    Bytes answer;
    if (first) {
        // The answer is TI || RndA' || PDCap2 || PCDCap2 = 4+16+6+6 = 32 bytes, two whole blocks
        // for the CBC.
        session_.Open(pendingKey_, DeriveSessionKeys(key, rndA, rndB_), pendingTi_);
        answer = pendingTi_;
        answer.insert(answer.end(), rndA1.begin(), rndA1.end());
        const Bytes pdCap2{0x00, 0x00, 0x00, 0x00, userPdCap_[0], userPdCap_[1]};
        answer.insert(answer.end(), pdCap2.begin(), pdCap2.end());
        answer.insert(answer.end(), pcdCap2_.begin(), pcdCap2_.end());
    } else {
        // Keeps the session open under the new key. The answer is RndA' alone, one block.
        session_.Rekey(pendingKey_, DeriveSessionKeys(key, rndA, rndB_));
        answer = rndA1;
    }
    // counted is false: the authentication answer is neither stepped nor MACed.
    return Reply{kOk, EncryptCbc(key, zero, answer), Answer::Plain, false};
}

Application::Reply Application::ReadData(std::span<const uint8_t> data, std::optional<SdmRun>& run) {
    if (data.size() < 7) {
        return Fail(kLengthError);
    }
    // The header is FileNo, offset (3 bytes) and length (3 bytes), LSB first. The header also
    // enters the command MAC.
    const auto header = data.first(7);
    File* file = FileByNumber(header[0]);
    if (file == nullptr) {
        return Fail(kFileNotFound);
    }
    const FileSettings& settings = file->settings;
    // SDM images are served only to reads outside a session.
    const bool sdmRead = settings.sdm.has_value() && !session_.Active();
    uint8_t refusal = 0;
    auto mode = Grant({settings.access.read, settings.access.readWrite}, settings.Mode(), refusal);
    // A file with an SDMMAC can be read plain even when the read rights refuse.
    if (!mode && sdmRead && settings.sdm->Maced()) {
        mode = CommMode::Plain;  // SDMFileRead: the SUN message without authentication
    }
    if (!mode) {
        return Fail(refusal);
    }
    const auto body = Unwrap(ins::kReadData, header, data.subspan(7), *mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    if (!body->empty()) {
        return Fail(kLengthError);
    }
    const uint32_t offset = Three(header.subspan(1, 3));
    uint32_t length = Three(header.subspan(4, 3));
    const uint32_t size = static_cast<uint32_t>(file->data.size());
    // The offset must lie inside the file, and length 0 means up to the end. For example, size
    // 256, offset 200 and length 0 read 56 bytes.
    if (offset >= size || (length != 0 && offset + length > size)) {
        return Fail(kParameterError);
    }
    if (length == 0) {
        length = size - offset;
    }
    // Checks against the wire size: in Full mode 232 bytes give 248 and pass, while 240 give 264
    // and fail with 7E.
    if (WireLength(length, session_.Active() ? *mode : CommMode::Plain) > kMaxAnswer) {
        return Fail(kLengthError);
    }
    // Works on a copy, so the mirrors never change the stored file.
    Bytes content = file->data;
    if (sdmRead) {
        // SdmImage can refuse, for example at the counter limit, and sets refusal to the code.
        const auto image = SdmImage(*file, Via::Native, run, refusal);
        if (!image) {
            return Fail(refusal);
        }
        content = *image;
    }
    Bytes out(content.begin() + offset, content.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return Reply{kOk, std::move(out),
                 *mode == CommMode::Mac ? Answer::Mac : *mode == CommMode::Full ? Answer::Full : Answer::Plain, true};
}

Application::Reply Application::WriteData(std::span<const uint8_t> data) {
    if (data.size() < 7) {
        return Fail(kLengthError);
    }
    const auto header = data.first(7);
    File* file = FileByNumber(header[0]);
    if (file == nullptr) {
        return Fail(kFileNotFound);
    }
    uint8_t refusal = 0;
    const auto mode = Grant({file->settings.access.write, file->settings.access.readWrite}, file->settings.Mode(),
                            refusal);
    if (!mode) {
        return Fail(refusal);
    }
    const auto body = Unwrap(ins::kWriteData, header, data.subspan(7), *mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    const uint32_t offset = Three(header.subspan(1, 3));
    const uint32_t length = Three(header.subspan(4, 3));
    // The body must be exactly the announced length, and zero-length writes are refused.
    if (length == 0 || body->size() != length) {
        return Fail(kLengthError);
    }
    if (offset + length > file->data.size()) {
        return Fail(kBoundaryError);
    }
    std::copy(body->begin(), body->end(), file->data.begin() + offset);
    // Both the MAC and Full modes answer with a MAC only, since there is no data to encrypt.
    return Reply{kOk, {}, *mode == CommMode::Plain ? Answer::Plain : Answer::Mac, true};
}

Application::Reply Application::GetFileSettings(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Fail(kLengthError);
    }
    const auto header = data.first(1);
    // The MAC is checked before the file is looked up, so a bad MAC answers 1E even for a missing
    // file.
    const CommMode mode = session_.Active() ? CommMode::Mac : CommMode::Plain;
    const auto body = Unwrap(ins::kGetFileSettings, header, data.subspan(1), mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    if (!body->empty()) {
        return Fail(kLengthError);
    }
    File* file = FileByNumber(header[0]);
    if (file == nullptr) {
        return Fail(kFileNotFound);
    }
    return Reply{kOk, EncodeFileSettings(file->settings, static_cast<uint32_t>(file->data.size())),
                 mode == CommMode::Mac ? Answer::Mac : Answer::Plain, true};
}

Application::Reply Application::ChangeFileSettings(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Fail(kLengthError);
    }
    const auto header = data.first(1);
    File* file = FileByNumber(header[0]);
    if (file == nullptr) {
        return Fail(kFileNotFound);
    }
    uint8_t refusal = 0;
    const auto mode = Grant({file->settings.access.change}, CommMode::Full, refusal);
    if (!mode) {
        return Fail(refusal);
    }
    const auto body = Unwrap(ins::kChangeFileSettings, header, data.subspan(1), *mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    const bool sdmWasOn = file->settings.sdm.has_value();
    const ParsedSettings parsed =
        ParseFileSettings(*body, static_cast<uint32_t>(file->data.size()), file->number == 0x02,
                          sdmWasOn ? file->readCtr : 0);
    if (parsed.status != kOk) {
        return Fail(parsed.status);
    }
    file->settings = parsed.settings;
    if (!sdmWasOn && file->settings.sdm) {
        file->readCtr = 0;  // enabling SDM starts the counter afresh
    }
    // A key-granted change answers with a MAC. A free right answers plain.
    return Reply{kOk, {}, *mode == CommMode::Full ? Answer::Mac : Answer::Plain, true};
}

Application::Reply Application::GetFileCounters(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Fail(kLengthError);
    }
    const auto header = data.first(1);
    File* file = FileByNumber(header[0]);
    if (file == nullptr) {
        return Fail(kFileNotFound);
    }
    // A missing SDM part or a never right answers 9D before Grant is asked.
    if (!file->settings.sdm || file->settings.sdm->ctrRet == kNever) {
        return Fail(kPermissionDenied);
    }
    uint8_t refusal = 0;
    const auto mode = Grant({file->settings.sdm->ctrRet}, CommMode::Full, refusal);
    if (!mode) {
        return Fail(refusal);
    }
    const auto body = Unwrap(ins::kGetFileCounters, header, data.subspan(1), *mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    if (!body->empty()) {
        return Fail(kLengthError);
    }
    // The 3-byte counter LSB first, followed by two zero bytes.
    Bytes out{static_cast<uint8_t>(file->readCtr), static_cast<uint8_t>(file->readCtr >> 8),
              static_cast<uint8_t>(file->readCtr >> 16), 0x00, 0x00};
    return Reply{kOk, std::move(out), *mode == CommMode::Full ? Answer::Full : Answer::Plain, true};
}

Application::Reply Application::ChangeKey(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Fail(kLengthError);
    }
    const auto header = data.first(1);
    // Only a session authenticated with key 0 may change keys.
    if (!session_.Active() || session_.KeyNo() != 0) {
        return Fail(kAuthenticationError);
    }
    const uint8_t target = header[0];
    if (target >= kKeys) {
        return Fail(kNoSuchKey);
    }
    const auto plain = Unwrap(ins::kChangeKey, header, data.subspan(1), CommMode::Full);
    if (!plain) {
        return Fail(kIntegrityError);
    }
    Key& key = keys_[target];
    if (target == 0) {
        // The session's own key: NewKey || KeyVer; the session ends.
        if (plain->size() != 17) {
            return Fail(kLengthError);
        }
        std::copy(plain->begin(), plain->begin() + 16, key.begin());
        keyVersions_[0] = (*plain)[16];
        session_.End();
        // The session has ended, so the answer is plain and uncounted.
        return Reply{kOk, {}, Answer::Plain, false};
    }
    // Another key: (NewKey xor OldKey) || KeyVer || CRC32 of NewKey.
    if (plain->size() != 21) {
        return Fail(kLengthError);
    }
    Key fresh{};
    for (size_t i = 0; i < fresh.size(); ++i) {
        fresh[i] = static_cast<uint8_t>((*plain)[i] ^ key[i]);
    }
    // The CRC of the recovered new key must equal bytes 17-20, which proves the old key was
    // applied correctly.
    const auto crc = card::DesfireCrc32(fresh);
    if (!std::equal(crc.begin(), crc.end(), plain->begin() + 17)) {
        return Fail(kIntegrityError);
    }
    key = fresh;
    keyVersions_[target] = (*plain)[16];
    return Reply{kOk, {}, Answer::Mac, true};
}

Application::Reply Application::GetKeyVersion(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Fail(kLengthError);
    }
    const auto header = data.first(1);
    const CommMode mode = session_.Active() ? CommMode::Mac : CommMode::Plain;
    const auto body = Unwrap(ins::kGetKeyVersion, header, data.subspan(1), mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    const uint8_t keyNo = header[0] & 0x0F;
    // A nonzero high nibble gives 9E when the body is empty. Extra body bytes give 7E first.
    if (!body->empty() || (header[0] & 0xF0) != 0) {
        return Fail(body->empty() ? kParameterError : kLengthError);
    }
    if (keyNo >= kKeys) {
        return Fail(kNoSuchKey);
    }
    return Reply{kOk, {keyVersions_[keyNo]}, mode == CommMode::Mac ? Answer::Mac : Answer::Plain, true};
}

std::optional<Bytes> Application::RandomId() {
    if (!randomIdOn_) {
        return std::nullopt;
    }
    // The Random ID is 08 followed by three random bytes.
    Bytes id{0x08, 0, 0, 0};
    random_(std::span(id).subspan(1));
    return id;
}

Application::Reply Application::GetCardUid(std::span<const uint8_t> data) {
    if (!session_.Active()) {
        return Fail(kAuthenticationError);
    }
    const auto body = Unwrap(ins::kGetCardUid, {}, data, CommMode::Full);
    if (!body) {
        return Fail(kIntegrityError);
    }
    if (!body->empty()) {
        return Fail(kLengthError);
    }
    // The real UID is always encrypted.
    return Reply{kOk, uid_, Answer::Full, true};
}

Application::Reply Application::ReadSig(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Fail(kLengthError);
    }
    const auto header = data.first(1);  // the address, 00
    const CommMode mode = session_.Active() ? CommMode::Full : CommMode::Plain;
    const auto body = Unwrap(ins::kReadSig, header, data.subspan(1), mode);
    if (!body) {
        return Fail(kIntegrityError);
    }
    if (!body->empty()) {
        return Fail(kLengthError);
    }
    if (header[0] != 0x00) {
        return Fail(kParameterError);
    }
    // Outside a session a Random ID hides the signature and answers 0B.
    if (randomIdOn_ && !session_.Active()) {
        return Fail(kCommandNotFound);  // the signature would give the UID away
    }
    const auto signature = ReadSigSignature(uid_);
    return Reply{kOk, Bytes(signature.begin(), signature.end()),
                 mode == CommMode::Full ? Answer::Full : Answer::Plain, true};
}

// Options 00 (Random ID, from the next power-up on), 05 (the user bytes of
// PDCap2) and 0B (back modulation) take effect; the secure messaging
// options (04) and the failed-authentication counter (0A) are not
// simulated and answer 9E.
Application::Reply Application::SetConfiguration(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Fail(kLengthError);
    }
    const auto header = data.first(1);
    // Without the application selected the answer is 9D. With it selected but not under key 0, the
    // answer is AE.
    if (!applicationSelected_ || !session_.Active() || session_.KeyNo() != 0) {
        return Fail(applicationSelected_ ? kAuthenticationError : kPermissionDenied);
    }
    const auto body = Unwrap(ins::kSetConfiguration, header, data.subspan(1), CommMode::Full);
    if (!body) {
        return Fail(kIntegrityError);
    }
    switch (header[0]) {
    case 0x00:
        if (body->size() != 1) {
            return Fail(kLengthError);
        }
        // Only bit 1 may be set. Once set, randomIdSet_ stays set even if 00 is written later.
        if (((*body)[0] & ~0x02) != 0) {
            return Fail(kParameterError);
        }
        randomIdSet_ = randomIdSet_ || (*body)[0] != 0;  // no way back
        break;
    case 0x05:
        if (body->size() != 10) {
            return Fail(kLengthError);
        }
        // Bit 1 of byte 4 is refused.
        if (((*body)[4] & 0x02) != 0) {
            return Fail(kParameterError);  // LRP mode
        }
        // Bytes 8-9 become the user bytes of PDCap2 in later AuthenticateEV2First answers.
        userPdCap_ = {(*body)[8], (*body)[9]};
        break;
    case 0x0B:
        if (body->size() != 1) {
            return Fail(kLengthError);
        }
        if (((*body)[0] & 0xFE) != 0) {
            return Fail(kParameterError);
        }
        // Bit 0 picks hardware subtype 02 or 82, which GetVersion reports from then on.
        hwSubtype_ = ((*body)[0] & 0x01) != 0 ? 0x02 : 0x82;
        break;
    default:
        return Fail(kParameterError);
    }
    // Success answers with a MAC over empty data.
    return Reply{kOk, {}, Answer::Mac, true};
}

}  // namespace sim::ntag424
