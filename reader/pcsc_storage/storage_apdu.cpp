// SPDX-License-Identifier: Apache-2.0
#include "reader/pcsc_storage/storage_apdu.h"

#include "card/little_endian.h"

namespace pcsc_storage {
namespace {

Bytes Header(uint8_t ins, uint8_t p1, uint8_t p2) { return {kClass, ins, p1, p2}; }

uint8_t High(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

std::optional<Command> ParseCommand(std::span<const uint8_t> apdu) {
    if (apdu.size() < 4) {
        return std::nullopt;
    }
    Command c{apdu[0], apdu[1], apdu[2], apdu[3], {}, std::nullopt};
    const auto body = apdu.subspan(4);
    if (body.empty()) {
        return c;  // case 1
    }
    if (body.size() == 1) {
        c.le = body[0] == 0 ? 256 : body[0];  // case 2
        return c;
    }
    const size_t lc = body[0];
    if (lc == 0 || body.size() < 1 + lc || body.size() > 2 + lc) {
        return std::nullopt;  // an extended APDU, or lengths that do not add up
    }
    c.data.assign(body.begin() + 1, body.begin() + 1 + static_cast<std::ptrdiff_t>(lc));
    if (body.size() == 2 + lc) {
        c.le = body[1 + lc] == 0 ? 256 : body[1 + lc];  // case 4
    }
    return c;
}

std::optional<Response> SplitResponse(std::span<const uint8_t> response) {
    if (response.size() < 2) {
        return std::nullopt;
    }
    const size_t n = response.size();
    return Response{Bytes(response.begin(), response.end() - 2),
                    static_cast<uint16_t>((response[n - 2] << 8) | response[n - 1])};
}

Bytes WithStatus(std::span<const uint8_t> data, uint16_t sw) {
    Bytes out(data.begin(), data.end());
    out.push_back(High(sw));
    out.push_back(Low(sw));
    return out;
}

Bytes GetData(uint8_t item, uint8_t le) {
    Bytes c = Header(kInsGetData, item, 0x00);
    c.push_back(le);
    return c;
}

Bytes LoadKeys(uint8_t structure, uint8_t slotOrType, std::span<const uint8_t, 6> key) {
    Bytes c = Header(kInsLoadKeys, structure, slotOrType);
    c.push_back(0x06);
    c.insert(c.end(), key.begin(), key.end());
    return c;
}

Bytes GeneralAuthenticate(uint16_t block, uint8_t keyType, uint8_t keyNumber) {
    Bytes c = Header(kInsGeneralAuthenticate, 0x00, 0x00);
    c.insert(c.end(), {0x05, kAuthenticateVersion, High(block), Low(block), keyType, keyNumber});
    return c;
}

Bytes Authenticate(uint8_t block, uint8_t keyType, uint8_t keyNumber) {
    Bytes c = Header(kInsAuthenticate, 0x00, block);
    c.insert(c.end(), {keyType, keyNumber});
    return c;
}

Bytes ReadBinary(uint16_t block, uint8_t le) {
    Bytes c = Header(kInsReadBinary, High(block), Low(block));
    c.push_back(le);
    return c;
}

Bytes UpdateBinary(uint16_t block, std::span<const uint8_t> data) {
    Bytes c = Header(kInsUpdateBinary, High(block), Low(block));
    c.push_back(static_cast<uint8_t>(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

Bytes GetResponse(uint8_t length) {
    Bytes c = Header(kInsGetResponse, 0x00, 0x00);
    c.push_back(length);
    return c;
}

Bytes DirectTransmit(std::span<const uint8_t> frame) {
    Bytes c = Header(kInsVendor, kVendorDirectTransmit, 0x00);
    c.push_back(static_cast<uint8_t>(frame.size()));
    c.insert(c.end(), frame.begin(), frame.end());
    return c;
}

Bytes FirmwareText() {
    Bytes c = Header(kInsVendor, kVendorFirmware, 0x00);
    c.push_back(0x00);
    return c;
}

Bytes LedBuzzer(uint8_t ledControl, uint8_t t1, uint8_t t2, uint8_t repeat, uint8_t buzzer) {
    Bytes c = Header(kInsVendor, kVendorLedBuzzer, ledControl);
    c.insert(c.end(), {0x04, t1, t2, repeat, buzzer});
    return c;
}

std::optional<Bytes> Value(const ValueCommand& v, F0Codes f0) {
    const uint32_t a = v.amount;
    switch (v.form) {
    case ValueForm::None: return std::nullopt;
    case ValueForm::D7MostSignificantFirst: {
        const uint8_t op = v.op == ValueOp::Store ? kD7Store : v.op == ValueOp::Increment ? kD7Increment : kD7Decrement;
        Bytes c = Header(kInsValue, 0x00, v.block);
        c.insert(c.end(), {0x05, op, static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16),
                           static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)});
        return c;
    }
    case ValueForm::D4D8LeastSignificantFirst: {
        if (v.op == ValueOp::Store) {
            return std::nullopt;
        }
        Bytes c = Header(v.op == ValueOp::Increment ? kInsValueIncrement : kInsValueDecrement, 0x00, v.block);
        c.push_back(0x04);
        card::AppendLittleEndian(c, a, 4);
        return c;
    }
    case ValueForm::F0LeastSignificantFirst: {
        if (v.op == ValueOp::Store) {
            return std::nullopt;
        }
        Bytes c = Header(kInsValueOld, 0x00, v.block);
        c.insert(c.end(), {0x06, v.op == ValueOp::Increment ? f0.increment : f0.decrement, v.block});
        card::AppendLittleEndian(c, a, 4);
        return c;
    }
    case ValueForm::EnvelopeIncrementDecrement: {
        if (v.op == ValueOp::Store) {
            return std::nullopt;
        }
        Bytes c = Header(kInsEnvelope, 0x00, kEnvelopeIncrementDecrement);
        c.insert(c.end(), {0x0B, v.op == ValueOp::Increment ? kTagIncrement : kTagDecrement, 0x09, kTagBlock, 0x01,
                           v.block, kTagValue, 0x04});
        card::AppendLittleEndian(c, a, 4);
        c.push_back(0x00);
        return c;
    }
    }
    return std::nullopt;
}

std::optional<ValueCommand> DecodeValue(const Command& c, F0Codes f0) {
    if (c.cla != kClass || c.p1 != 0x00) {
        return std::nullopt;
    }
    const Bytes& d = c.data;
    switch (c.ins) {
    case kInsValue: {
        if (d.size() != 5 || d[0] > kD7Decrement) {
            return std::nullopt;
        }
        const ValueOp op = d[0] == kD7Store ? ValueOp::Store : d[0] == kD7Increment ? ValueOp::Increment : ValueOp::Decrement;
        const uint32_t a = (uint32_t{d[1]} << 24) | (uint32_t{d[2]} << 16) | (uint32_t{d[3]} << 8) | d[4];
        return ValueCommand{ValueForm::D7MostSignificantFirst, op, c.p2, a};
    }
    case kInsValueIncrement:
    case kInsValueDecrement:
        if (d.size() != 4) {
            return std::nullopt;
        }
        return ValueCommand{ValueForm::D4D8LeastSignificantFirst,
                            c.ins == kInsValueIncrement ? ValueOp::Increment : ValueOp::Decrement, c.p2, card::LittleEndian(std::span<const uint8_t>(d).first(4))};
    case kInsValueOld:
        if (d.size() != 6 || d[1] != c.p2 || (d[0] != f0.increment && d[0] != f0.decrement)) {
            return std::nullopt;
        }
        return ValueCommand{ValueForm::F0LeastSignificantFirst,
                            d[0] == f0.increment ? ValueOp::Increment : ValueOp::Decrement, c.p2,
                            card::LittleEndian(std::span<const uint8_t>(d).subspan(2, 4))};
    case kInsEnvelope:
        if (c.p2 != kEnvelopeIncrementDecrement || d.size() != 11 || (d[0] != kTagIncrement && d[0] != kTagDecrement) ||
            d[1] != 0x09 || d[2] != kTagBlock || d[3] != 0x01 || d[5] != kTagValue || d[6] != 0x04) {
            return std::nullopt;
        }
        return ValueCommand{ValueForm::EnvelopeIncrementDecrement,
                            d[0] == kTagIncrement ? ValueOp::Increment : ValueOp::Decrement, d[4],
                            card::LittleEndian(std::span<const uint8_t>(d).subspan(7, 4))};
    default: return std::nullopt;
    }
}

std::optional<uint16_t> EnvelopeStatus(std::span<const uint8_t> data) {
    // BER-TLV objects; one-byte tags and lengths are all these answers use.
    size_t at = 0;
    while (at + 2 <= data.size()) {
        const uint8_t tag = data[at];
        const size_t length = data[at + 1];
        if (at + 2 + length > data.size()) {
            return std::nullopt;
        }
        if (tag == kTagStatus && length == 3) {
            return static_cast<uint16_t>((data[at + 3] << 8) | data[at + 4]);
        }
        at += 2 + length;
    }
    return std::nullopt;
}

Bytes EnvelopeAnswer(uint16_t cardSw) {
    // C0 03 XX SW1 SW2: XX is the error's position, 00 for the whole command.
    return {kTagStatus, 0x03, 0x00, High(cardSw), Low(cardSw)};
}

std::optional<AuthenticateRequest> DecodeAuthenticate(std::span<const uint8_t> apdu) {
    if (apdu.size() == 6 && apdu[0] == kClass && apdu[1] == kInsAuthenticate && apdu[2] == 0x00) {
        return AuthenticateRequest{apdu[3], apdu[4], apdu[5]};
    }
    const auto c = ParseCommand(apdu);
    if (c && c->cla == kClass && c->ins == kInsGeneralAuthenticate && c->p1 == 0 && c->p2 == 0 &&
        c->data.size() == 5 && c->data[0] == kAuthenticateVersion) {
        return AuthenticateRequest{static_cast<uint16_t>((c->data[1] << 8) | c->data[2]), c->data[3], c->data[4]};
    }
    return std::nullopt;
}

std::optional<Bytes> DecodeDirectTransmit(const Command& c) {
    if (c.cla != kClass || c.ins != kInsVendor || c.p1 != kVendorDirectTransmit || c.p2 != 0 || c.data.empty()) {
        return std::nullopt;
    }
    return c.data;
}

}  // namespace pcsc_storage
