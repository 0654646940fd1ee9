// SPDX-License-Identifier: Apache-2.0
// Authentication and the key commands.
#include <algorithm>

#include "card/crc.h"
#include "sim/model/desfire/application.h"

namespace sim::desfire {

namespace cmd = card::desfire::cmd;
namespace ks = card::desfire::keysettings;

DesfireApp::Reply DesfireApp::Authenticate(uint8_t code, std::span<const uint8_t> p) {
    session_.End();
    if (p.size() != 1) {
        return Fail(Status::LengthError);
    }
    const int keyNo = p[0];
    Application* app = Selected();
    const size_t count = app != nullptr ? app->keys.size() : 1;
    if (static_cast<size_t>(keyNo) >= count) {
        return Fail(Status::NoSuchKey);
    }
    const Key& key = app != nullptr ? app->keys[static_cast<size_t>(keyNo)] : picc_.masterKey;
    const KeyCrypto crypto = app != nullptr ? app->crypto : picc_.masterCrypto;
    // Legacy authentication takes DES and two-key 3DES keys, ISO any 3DES
    // key, AES only AES keys.
    const bool fits = (code == cmd::kAuthenticateLegacy && crypto == KeyCrypto::Des) ||
                      (code == cmd::kAuthenticateIso && crypto != KeyCrypto::Aes) ||
                      (code == cmd::kAuthenticateAes && crypto == KeyCrypto::Aes);
    if (!fits) {
        return Fail(Status::AuthenticationError);
    }
    Bytes rndB(session_.RandomLength(code, key, crypto));
    for (auto& byte : rndB) {
        byte = static_cast<uint8_t>(random_());
    }
    return Reply{Status::AdditionalFrame, session_.Begin(code, keyNo, key, crypto, rndB), Protect::None, {}, kFrameData};
}

DesfireApp::Reply DesfireApp::FinishAuthentication(std::span<const uint8_t> token) {
    auto answer = session_.Finish(token);
    if (!answer) {
        return Fail(Status::AuthenticationError);
    }
    return Reply{Status::Ok, std::move(*answer), Protect::None, {}, kFrameData};
}

DesfireApp::Reply DesfireApp::GetKeySettings() {
    if (!MayList()) {
        return Fail(Status::AuthenticationError);
    }
    const Application* app = Selected();
    Bytes data;
    if (app != nullptr) {
        data = {app->keySettings, app->keySettings2};
    } else {
        data = {picc_.keySettings, static_cast<uint8_t>(static_cast<uint8_t>(picc_.masterCrypto) | 0x01)};
    }
    return Reply{Status::Ok, std::move(data), Protect::Plain, {}, kFrameData};
}

DesfireApp::Reply DesfireApp::ChangeKeySettings(std::span<const uint8_t> command) {
    if (!MasterAuthenticated()) {
        return Fail(Status::AuthenticationError);
    }
    Application* app = Selected();
    uint8_t& settings = app != nullptr ? app->keySettings : picc_.keySettings;
    if ((settings & ks::kConfigurationChangeable) == 0) {
        return Fail(Status::PermissionDenied);
    }
    const auto plain = session_.Decipher(command.subspan(1));
    if (!plain) {
        return Fail(Status::LengthError);
    }
    if (!session_.ChecksumHolds(command.first(1), *plain, 1)) {
        return Fail(Status::IntegrityError);
    }
    settings = (*plain)[0];
    return Reply{};
}

DesfireApp::Reply DesfireApp::GetKeyVersion(std::span<const uint8_t> p) {
    if (p.size() != 1) {
        return Fail(Status::LengthError);
    }
    const Application* app = Selected();
    const size_t keyNo = p[0] & 0x0F;
    if (keyNo >= (app != nullptr ? app->keys.size() : 1)) {
        return Fail(Status::NoSuchKey);
    }
    const uint8_t version = app != nullptr ? KeyVersion(app->keys[keyNo], app->crypto)
                                           : KeyVersion(picc_.masterKey, picc_.masterCrypto);
    return Reply{Status::Ok, {version}, Protect::Plain, {}, kFrameData};
}

// C4 keyNo cryptogram. The cryptogram holds the new key (its version
// after it for AES) and a checksum; a key other than the one authenticated
// comes XORed with the old one and is followed by a checksum of the new key
// alone. At the PICC level bits 7-6 of keyNo give the new key's crypto.
DesfireApp::Reply DesfireApp::ChangeKey(std::span<const uint8_t> command) {
    if (command.size() < 2) {
        return Fail(Status::LengthError);
    }
    if (session_.Active() == Scheme::None) {
        return Fail(Status::AuthenticationError);
    }
    const uint8_t keyByte = command[1];
    const size_t keyNo = keyByte & 0x0F;
    Application* app = Selected();
    KeyCrypto crypto = KeyCrypto::Des;
    Key* key = nullptr;
    if (app == nullptr) {
        if (keyNo != 0) {
            return Fail(Status::NoSuchKey);
        }
        crypto = (keyByte & 0x80) != 0 ? KeyCrypto::Aes : (keyByte & 0x40) != 0 ? KeyCrypto::ThreeKey3Des : KeyCrypto::Des;
        key = &picc_.masterKey;
    } else {
        if (keyNo >= app->keys.size()) {
            return Fail(Status::NoSuchKey);
        }
        crypto = app->crypto;
        key = &app->keys[keyNo];
    }
    const uint8_t settings = app != nullptr ? app->keySettings : picc_.keySettings;
    const int authenticated = session_.KeyNo();
    if (keyNo == 0) {
        if (authenticated != 0) {
            return Fail(Status::AuthenticationError);
        }
        if ((settings & ks::kMasterKeyChangeable) == 0) {
            return Fail(Status::PermissionDenied);
        }
    } else {
        const uint8_t changer = static_cast<uint8_t>(settings >> ks::kChangeKeyShift);
        if (changer == ks::kChangeKeyFrozen) {
            return Fail(Status::PermissionDenied);
        }
        const int needed = changer == ks::kChangeKeySameKey ? static_cast<int>(keyNo) : changer;
        if (authenticated != needed) {
            return Fail(Status::AuthenticationError);
        }
    }
    const auto plain = session_.Decipher(command.subspan(2));
    if (!plain) {
        return Fail(Status::LengthError);
    }
    const size_t keyLength = KeyLength(crypto);
    const size_t n = keyLength + (crypto == KeyCrypto::Aes ? 1 : 0);
    const bool sameKey = static_cast<size_t>(authenticated) == keyNo;
    const bool legacy = session_.Active() == Scheme::Legacy;
    const size_t crcLength = legacy ? 2 : 4;
    const size_t used = n + crcLength * (sameKey ? 1 : 2);
    if (plain->size() < used) {
        return Fail(Status::LengthError);
    }
    Bytes newKey(plain->begin(), plain->begin() + static_cast<std::ptrdiff_t>(keyLength));
    if (!sameKey) {
        for (size_t i = 0; i < keyLength && i < key->bytes.size(); ++i) {
            newKey[i] ^= key->bytes[i];
        }
    }
    auto checksum = [&](std::span<const uint8_t> data) {
        Bytes out;
        if (legacy) {
            const auto crc = card::CrcA(data);
            out.assign(crc.begin(), crc.end());
        } else {
            const auto crc = card::DesfireCrc32(data);
            out.assign(crc.begin(), crc.end());
        }
        return out;
    };
    Bytes covered;
    if (!legacy) {
        covered.assign(command.begin(), command.begin() + 2);
    }
    covered.insert(covered.end(), plain->begin(), plain->begin() + static_cast<std::ptrdiff_t>(n));
    Bytes expected = checksum(covered);
    if (!sameKey) {
        const Bytes second = checksum(newKey);
        expected.insert(expected.end(), second.begin(), second.end());
    }
    const bool holds = std::equal(expected.begin(), expected.end(), plain->begin() + static_cast<std::ptrdiff_t>(n)) &&
                       std::all_of(plain->begin() + static_cast<std::ptrdiff_t>(used), plain->end(),
                                   [](uint8_t b) { return b == 0; });
    if (!holds) {
        return Fail(Status::IntegrityError);
    }
    key->bytes = std::move(newKey);
    key->aesVersion = crypto == KeyCrypto::Aes ? (*plain)[keyLength] : 0;
    if (app == nullptr) {
        picc_.masterCrypto = crypto;
    }
    if (sameKey) {
        session_.End();  // the session's key is gone: the answer goes unMACed
        return Reply{Status::Ok, {}, Protect::None, {}, kFrameData};
    }
    return Reply{};
}

}  // namespace sim::desfire
