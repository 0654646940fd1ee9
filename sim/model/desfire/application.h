// SPDX-License-Identifier: Apache-2.0
// The DESFire EV1 card application behind ISO/IEC 14443-4: native frames
// (command code first, answer status first) and ISO/IEC 7816-4 wrapped ones
// (90 INS 00 00 Lc data 00, answer data 91 status), AF chaining both ways,
// the PICC and application commands, authentication and secure messaging.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "card/desfire_codes.h"
#include "sim/model/desfire/file_system.h"
#include "sim/model/desfire/session.h"

namespace sim::desfire {

enum class Storage : uint8_t { k2K = 0x16, k4K = 0x18, k8K = 0x1A };

struct Application;

class DesfireApp {
public:
    static constexpr std::array<uint8_t, 6> kAts{0x06, 0x75, 0x77, 0x81, 0x02, 0x80};
    // Largest frame data the card sends or takes after the status/command byte.
    static constexpr size_t kFrameData = 59;

    DesfireApp(Storage storage, std::span<const uint8_t> uid, uint32_t seed);

    // One ISO/IEC 14443-4 INF field in, the answer out.
    Bytes Process(std::span<const uint8_t> frame);
    // The card left the field or was deselected: no session, no
    // transaction, the PICC level selected, no chain half done.
    void Reset();

    std::span<const uint8_t> Ats() const;
    // With the random UID on (SetConfiguration): a new 4-byte ID, 08 first,
    // from the card's random source; nothing otherwise.
    std::optional<Bytes> RandomId();
    const Picc& State() const { return picc_; }
    size_t Capacity() const;

private:
    using Status = card::desfire::Status;
    // How an answer's data is protected.
    enum class Protect : uint8_t { Plain, Maced, Enciphered, EncipheredToEnd, None };
    struct Reply {
        Status status = Status::Ok;
        Bytes data;
        Protect protect = Protect::Plain;
        std::vector<size_t> frames;  // sizes of the first frames; the rest in kFrameData
        size_t frameSize = kFrameData;
    };
    static Reply Fail(Status status) { return Reply{status, {}, Protect::None, {}, kFrameData}; }

    Bytes Native(std::span<const uint8_t> frame);
    Bytes Wrapped(std::span<const uint8_t> apdu);
    Bytes Iso(std::span<const uint8_t> apdu);
    Bytes Execute(std::span<const uint8_t> command);
    Bytes Send(Reply reply);
    Bytes NextFrame();
    Reply Dispatch(std::span<const uint8_t> command);
    // Bytes a command still needs before it is whole (WriteData over
    // several frames); 0 when it is whole.
    size_t Missing(std::span<const uint8_t> command) const;

    // PICC and application level (picc_commands.cpp).
    Reply GetVersion();
    Reply GetApplicationIds();
    Reply GetDfNames();
    Reply SelectApplication(std::span<const uint8_t> p);
    Reply CreateApplication(std::span<const uint8_t> p);
    Reply DeleteApplication(std::span<const uint8_t> p);
    Reply FormatPicc();
    Reply FreeMem();
    Reply GetCardUid();
    Reply SetConfiguration(std::span<const uint8_t> command);
    // Keys (key_commands.cpp).
    Reply Authenticate(uint8_t code, std::span<const uint8_t> p);
    Reply FinishAuthentication(std::span<const uint8_t> token);
    Reply GetKeySettings();
    Reply ChangeKeySettings(std::span<const uint8_t> command);
    Reply GetKeyVersion(std::span<const uint8_t> p);
    Reply ChangeKey(std::span<const uint8_t> command);
    // Files (file_commands.cpp, value_commands.cpp).
    Reply GetFileIds(bool iso);
    Reply GetFileSettings(std::span<const uint8_t> p);
    Reply CreateDataFile(card::desfire::FileType type, std::span<const uint8_t> p);
    Reply CreateValueFile(std::span<const uint8_t> p);
    Reply ReadData(std::span<const uint8_t> command);
    Reply WriteData(std::span<const uint8_t> command);
    Reply GetValue(std::span<const uint8_t> command);
    Reply ChangeValue(std::span<const uint8_t> command);
    Reply CommitTransaction();
    Reply AbortTransaction();

    // Shared checks.
    Application* Selected();
    const Application* Selected() const;
    // File `no` of the selected application; with none, `refusal` says why
    // (PERMISSION_DENIED: no application selected; FILE_NOT_FOUND).
    File* SelectedFile(uint8_t no, card::desfire::Status& refusal);
    const File* SelectedFile(uint8_t no, card::desfire::Status& refusal) const;
    // The selected level's master key authenticated.
    bool MasterAuthenticated() const { return session_.Active() != Scheme::None && session_.KeyNo() == 0; }
    // A right nibble allows the operation now.
    bool Allows(uint8_t right) const;
    // Free directory listing at this level, or its master key authenticated.
    bool MayList() const;
    // Plain data in, or checked and stripped of its MAC/cryptogram: the data
    // part of a file command whose header is `header` bytes long, given the
    // communication mode in effect and the data length.
    std::optional<Bytes> CommandData(std::span<const uint8_t> command, size_t header, uint8_t comm, size_t length);
    // The communication mode in effect: plain when the right used is free.
    uint8_t EffectiveComm(const File& file, bool reading) const;
    Key DefaultKey(KeyCrypto crypto) const;
    void AbortAll();

    Storage storage_;
    Bytes uid_;
    std::mt19937 random_;
    Picc picc_;
    std::optional<uint32_t> selected_;  // nullopt: the PICC level
    Session session_;
    // AF chains: the frames still to send, the command still being received.
    Bytes outgoing_;
    std::vector<size_t> outgoingFrames_;
    size_t outgoingFrameSize_ = kFrameData;
    Bytes incoming_;
    bool wrapped_ = false;
};

}  // namespace sim::desfire
