// SPDX-License-Identifier: Apache-2.0
// The NTAG 424 DNA behind ISO/IEC 14443-4: the ISO/IEC 7816-4 layer
// (SELECT, READ BINARY, UPDATE BINARY over the NDEF application's CC, NDEF
// and proprietary files) and the native commands ISO-wrapped (90 INS 00 00
// Lc data 00, answer data 91 RC): EV2 authentication, secure messaging in
// CommMode Plain, MAC and Full with the command counter, the file and key
// commands, and SDM/SUN mirroring on every unauthenticated read of the NDEF
// file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>

#include "sim/model/ntag424/crypto.h"
#include "sim/model/ntag424/file_settings.h"
#include "sim/model/ntag424/secure_channel.h"

namespace sim::ntag424 {

class Application {
public:
    // ATS: FSCI 7 (128-byte frames), 106-848 kbit/s, FWI 7, SFGI 1, CID, one historical byte.
    static constexpr std::array<uint8_t, 6> kAts{0x06, 0x77, 0x77, 0x71, 0x02, 0x80};
    // Fills its span with random bytes (RndB, TI, the PICCData padding).
    using RandomSource = std::function<void(std::span<uint8_t>)>;

    Application(std::span<const uint8_t> uid, RandomSource random);

    // One command APDU in, the answer (data and status word) out.
    Bytes Process(std::span<const uint8_t> apdu);
    // Field off or deselected: no authentication, no read run, nothing half
    // done, the PICC level selected. Files, keys and counters stay.
    void Reset();
    // The field went off: a Random ID set since takes effect from the next power-up.
    void PowerCycled() { randomIdOn_ = randomIdSet_; }
    // With Random ID in effect: a new 4-byte ID, 08 first, for the
    // activation that begins; nothing otherwise.
    std::optional<Bytes> RandomId();

    // For tests: the state a backend cannot read directly.
    uint32_t SdmReadCounter() const { return files_[1].readCtr; }
    const Key& AppKey(int keyNo) const { return keys_[static_cast<size_t>(keyNo)]; }
    bool Authenticated() const { return session_.Active(); }

private:
    struct File {
        uint8_t number;
        uint16_t isoId;
        Bytes data;
        FileSettings settings;
        uint32_t readCtr = 0;
    };
    enum class Pending : uint8_t { None, Version2, Version3, AuthFirst, AuthNonFirst };
    enum class Via : uint8_t { Iso, Native };
    // The mirrored NDEF file of one read run: later reads of the run see the
    // same counter and padding.
    struct SdmRun {
        Via via;
        Bytes image;
    };
    // How a command's answer data is protected.
    enum class Answer : uint8_t { Plain, Mac, Full };
    struct Reply {
        uint8_t status = 0x00;
        Bytes data;
        Answer answer = Answer::Plain;
        bool counted = true;  // the command counter steps (authenticated)
    };
    static Reply Fail(uint8_t status) { return Reply{status, {}, Answer::Plain, false}; }

    // ISO/IEC 7816-4.
    Bytes Select(std::span<const uint8_t> apdu);
    Bytes ReadBinary(std::span<const uint8_t> apdu, std::optional<SdmRun>& run);
    Bytes UpdateBinary(std::span<const uint8_t> apdu);
    // P1 of READ/UPDATE BINARY: the file (short ID or the current one) and
    // offset, or an ISO status word.
    std::optional<uint16_t> ResolveBinary(uint8_t p1, uint8_t p2, File*& file, uint32_t& offset);

    // Native commands.
    Bytes Native(uint8_t ins, std::span<const uint8_t> data, std::optional<SdmRun>& run);
    Bytes Finish(Reply reply);
    // The command body with its secure messaging checked and removed:
    // nullopt on a bad MAC or cryptogram.
    std::optional<Bytes> Unwrap(uint8_t ins, std::span<const uint8_t> header, std::span<const uint8_t> body,
                                CommMode mode) const;
    Reply GetVersion(std::span<const uint8_t> data);
    Reply ContinueVersion();
    Reply AuthenticateFirst(std::span<const uint8_t> data);
    Reply AuthenticateNonFirst(std::span<const uint8_t> data);
    Reply FinishAuthentication(std::span<const uint8_t> data);
    Reply ReadData(std::span<const uint8_t> data, std::optional<SdmRun>& run);
    Reply WriteData(std::span<const uint8_t> data);
    Reply GetFileSettings(std::span<const uint8_t> data);
    Reply ChangeFileSettings(std::span<const uint8_t> data);
    Reply GetFileCounters(std::span<const uint8_t> data);
    Reply ChangeKey(std::span<const uint8_t> data);
    Reply GetKeyVersion(std::span<const uint8_t> data);
    Reply GetCardUid(std::span<const uint8_t> data);
    Reply ReadSig(std::span<const uint8_t> data);
    Reply SetConfiguration(std::span<const uint8_t> data);

    File* FileByNumber(uint8_t number);
    // The mode a right gives: the file's mode when the session's key meets
    // it, plain when it is free; otherwise the refusal (AE or 9D) in status.
    std::optional<CommMode> Grant(std::initializer_list<uint8_t> rights, CommMode keyed, uint8_t& status) const;
    // The NDEF file as an unauthenticated read sees it; nullopt past the
    // read counter's limit (status: the native refusal).
    std::optional<Bytes> SdmImage(File& file, Via via, std::optional<SdmRun>& run, uint8_t& status);

    Bytes uid_;
    RandomSource random_;
    std::array<Key, kKeys> keys_{};
    std::array<uint8_t, kKeys> keyVersions_{};
    std::array<File, 3> files_;
    uint8_t hwSubtype_ = 0x02;  // strong back modulation (SetConfiguration option 0B)
    std::array<uint8_t, 2> userPdCap_{};  // PDCap2.5 and .6 (option 05)
    bool randomIdSet_ = false;  // SetConfiguration option 00, for good
    bool randomIdOn_ = false;   // in effect: set before the last power-up

    bool applicationSelected_ = false;
    File* currentFile_ = nullptr;  // the ISO layer's current EF
    SecureChannel session_;
    Pending pending_ = Pending::None;
    int pendingKey_ = 0;
    Bytes rndB_;
    Bytes pendingTi_;
    Bytes pcdCap2_;
    Bytes versionFrames_;  // all three GetVersion answers, for the MAC of an authenticated one
    bool versionMaced_ = false;
    std::optional<SdmRun> sdmRun_;
};

}  // namespace sim::ntag424
