// SPDX-License-Identifier: Apache-2.0
#include "tests/nfc/transcript.h"

#include <cstdio>

#include "reader/status_names.h"

namespace nfc_test {

namespace {

std::string Outcome(ReaderStatus status, const uint8_t* bytes = nullptr, size_t count = 0) {
    std::string text(reader::StatusName(status));
    if (text.empty()) {
        text = "status " + std::to_string(status);
    }
    if (status == BRISKOLT_OK) {
        for (size_t i = 0; i < count; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
            text += hex;
        }
    }
    return text;
}

std::vector<uint8_t> Amount(int32_t value) {
    std::vector<uint8_t> data(16, 0xEE);  // bytes 4-15 are never used
    for (int i = 0; i < 4; ++i) {
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
    return data;
}

}  // namespace

std::vector<std::string> Transcript(reader::ReaderApi& reader, const std::vector<Step>& steps) {
    std::vector<std::string> lines;
    for (const Step& step : steps) {
        lines.push_back(step.what + " -> " + step.run(reader));
    }
    return lines;
}

Step Request() {
    return {"MifareRequest", [](reader::ReaderApi& r) {
                uint8_t atq[BRISKOLT_ATQ_SIZE] = {};
                return Outcome(r.MifareRequest(atq), atq, sizeof atq);
            }};
}

Step Select() {
    return {"CardSelect", [](reader::ReaderApi& r) {
                uint8_t uid[BRISKOLT_CARD_UID_SIZE] = {};
                uint8_t sak = 0;
                uint8_t length = 0;
                const ReaderStatus s = r.CardSelect(uid, &sak, &length);
                uid[length] = sak;  // UID then SAK
                return Outcome(s, uid, length + 1u);
            }};
}

Step Halt() {
    return {"MifareHalt", [](reader::ReaderApi& r) { return Outcome(r.MifareHalt()); }};
}

Step Login(int sector, bool keyA, const Key& key) {
    return {"MifareLogin " + std::to_string(sector) + (keyA ? " A" : " B"), [=](reader::ReaderApi& r) {
                return Outcome(r.MifareLogin(static_cast<uint8_t>(sector),
                                             keyA ? BRISKOLT_KEY_TYPE_A : BRISKOLT_KEY_TYPE_B, key.data()));
            }};
}

Step Read(int block) {
    return {"CardRead " + std::to_string(block), [=](reader::ReaderApi& r) {
                uint8_t data[BRISKOLT_CARD_READ_SIZE] = {};
                uint8_t length = 0;
                const ReaderStatus s = r.CardRead(block, data, &length);
                return Outcome(s, data, length);
            }};
}

Step Write(int block, const std::vector<uint8_t>& data, int count) {
    return {"CardWrite " + std::to_string(block) + " count " + std::to_string(count),
            [=](reader::ReaderApi& r) { return Outcome(r.CardWrite(block, data.data(), count)); }};
}

Step ReadValue(int block) {
    return {"MifareReadValue " + std::to_string(block), [=](reader::ReaderApi& r) {
                uint8_t value[BRISKOLT_VALUE_SIZE] = {};
                return Outcome(r.MifareReadValue(block, value), value, 4);
            }};
}

Step WriteValue(int block, int32_t value) {
    return {"MifareWriteValue " + std::to_string(block) + " " + std::to_string(value),
            [=](reader::ReaderApi& r) { return Outcome(r.MifareWriteValue(block, Amount(value).data())); }};
}

Step Increment(int block, int32_t amount) {
    return {"MifareIncrement " + std::to_string(block) + " " + std::to_string(amount),
            [=](reader::ReaderApi& r) { return Outcome(r.MifareIncrement(block, Amount(amount).data())); }};
}

Step Decrement(int block, int32_t amount) {
    return {"MifareDecrement " + std::to_string(block) + " " + std::to_string(amount),
            [=](reader::ReaderApi& r) { return Outcome(r.MifareDecrement(block, Amount(amount).data())); }};
}

Step ChangeKey(int sector, const Key& key) {
    return {"MifareChangeKey " + std::to_string(sector),
            [=](reader::ReaderApi& r) { return Outcome(r.MifareChangeKey(sector, key.data())); }};
}

Step Ats() {
    return {"ProGetAts", [](reader::ReaderApi& r) {
                uint8_t ats[BRISKOLT_ATS_SIZE] = {};
                uint8_t length = 0;
                const ReaderStatus s = r.ProGetAts(ats, &length);
                return Outcome(s, ats, length);
            }};
}

Step Apdu(const std::string& hex) {
    return {"ProExchangeHex " + hex, [=](reader::ReaderApi& r) {
                char response[BRISKOLT_HEX_RESPONSE_SIZE] = {};
                const ReaderStatus s = r.ProExchangeHex(hex.c_str(), response);
                return Outcome(s) + (s == BRISKOLT_OK ? " " + std::string(response) : "");
            }};
}

Step Deselect() {
    return {"ProDeselect", [](reader::ReaderApi& r) { return Outcome(r.ProDeselect()); }};
}

Step PowerDown() {
    return {"ReaderPowerDown", [](reader::ReaderApi& r) { return Outcome(r.ReaderPowerDown()); }};
}

Step PowerUp() {
    return {"ReaderPowerUp", [](reader::ReaderApi& r) { return Outcome(r.ReaderPowerUp()); }};
}

Step Beep() {
    return {"ReaderBeep 100", [](reader::ReaderApi& r) { return Outcome(r.ReaderBeep(100)); }};
}

Step Firmware() {
    return {"GetFirmwareVersion", [](reader::ReaderApi& r) {
                char version[BRISKOLT_VERSION_SIZE] = {};
                const ReaderStatus s = r.GetFirmwareVersion(version);
                return Outcome(s) + (s == BRISKOLT_OK ? " " + std::string(version) : "");
            }};
}

std::vector<uint8_t> Pattern(uint8_t first) {
    std::vector<uint8_t> data(16);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(first + i);
    }
    return data;
}

std::vector<uint8_t> Trailer(const Key& keyA, std::vector<uint8_t> accessBits, uint8_t gpb, const Key& keyB) {
    std::vector<uint8_t> trailer(keyA);
    trailer.insert(trailer.end(), accessBits.begin(), accessBits.end());
    trailer.push_back(gpb);
    trailer.insert(trailer.end(), keyB.begin(), keyB.end());
    return trailer;
}

}  // namespace nfc_test
