// SPDX-License-Identifier: Apache-2.0
#include "sim/model/ntag424/file_settings.h"

#include <utility>

namespace sim::ntag424 {

namespace {

// FileOption bit 6 announces that SDM fields follow. ParseFileSettings accepts only this bit and
// the two communication bits (1-0) in that byte.
constexpr uint8_t kSdmBit = 0x40;
// Each width is twice a byte count, because mirrors are written as hex characters: 14 for a 7-byte
// UID, 6 for the 3-byte counter, 32 for one encrypted 16-byte block and 16 for the 8-byte
// truncated MAC.
constexpr uint32_t kUidWidth = 14;     // ASCII characters of each mirror
constexpr uint32_t kCtrWidth = 6;
constexpr uint32_t kPiccDataWidth = 32;
constexpr uint32_t kMacWidth = 16;

// Writes the low 24 bits least significant byte first and drops any higher bits. For example,
// 0x000120 is written as 20 01 00.
void Put3(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 3; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A right is a key number 0-4, E (free) or F (never). The nibbles 5 to D are rejected.
bool ValidRight(uint8_t nibble) { return nibble < kKeys || nibble == kFree || nibble == kNever; }

// Reads the fields in order; short data marks the whole parse as too short.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}
    // Reading past the end yields 0 and sets short_. Parsing then goes on with zeros, and the
    // caller checks Exact() once at the end instead of after each field.
    uint8_t Byte() { return at_ < data_.size() ? data_[at_++] : (short_ = true, 0); }
    uint32_t Three() {
        uint32_t value = 0;
        for (int i = 0; i < 3; ++i) {
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        }
        return value;
    }
    // False both when a field ran short and when bytes are left over. ParseFileSettings reports
    // either case as 7E.
    bool Exact() const { return !short_ && at_ == data_.size(); }

private:
    std::span<const uint8_t> data_;
    size_t at_ = 0;
    bool short_ = false;
};

// The SDM rules: which fields go together, and mirrors inside the file
// without overlapping.
bool SdmConsistent(const SdmSettings& s, uint32_t fileSize, uint32_t currentReadCtr) {
    // These are the pairing rules. Readable metadata needs the UID or the counter mirrored, and a
    // mirrored UID needs a metadata right other than never. The counter right, the limit and
    // encrypted file data each need the counter. Encrypted data also needs a MAC and the UID. A
    // limit must lie above the count already reached.
    if ((s.metaRead != kNever && !s.uid && !s.readCtr) || (s.metaRead == kNever && s.uid) ||
        (s.ctrRet != kNever && !s.readCtr) || (s.encFileData && (!s.Maced() || !s.uid || !s.readCtr)) ||
        (s.readCtrLimit && !s.readCtr) || (s.readCtrLimit && s.readCtrLimitValue <= currentReadCtr)) {
        return false;
    }
    // Collects the byte range of each mirror that will be written into the file.
    std::vector<std::pair<uint32_t, uint32_t>> mirrors;  // offset, width
    if (s.PlainPiccData() && s.uid) {
        mirrors.emplace_back(s.uidOffset, kUidWidth);
    }
    // The offset kNoMirror keeps the counter counting but writes it nowhere, so no range is
    // reserved for it.
    if (s.PlainPiccData() && s.readCtr && s.readCtrOffset != kNoMirror) {
        mirrors.emplace_back(s.readCtrOffset, kCtrWidth);
    }
    if (s.EncryptedPiccData()) {
        mirrors.emplace_back(s.piccDataOffset, kPiccDataWidth);
    }
    if (s.Maced()) {
        // The MACed input must start at or before the MAC mirror itself.
        if (s.macInputOffset > s.macOffset) {
            return false;
        }
        mirrors.emplace_back(s.macOffset, kMacWidth);
        if (s.encFileData) {
            // The length must be whole 16-byte blocks in hex (multiples of 32 characters) and lie
            // between the MAC input and the MAC. For example, offset 40 and length 32 end at 72,
            // so macOffset must be 72 or more.
            if (s.encLength < 32 || s.encLength % 32 != 0 || s.encOffset < s.macInputOffset ||
                s.encOffset + s.encLength > s.macOffset) {
                return false;
            }
            mirrors.emplace_back(s.encOffset, s.encLength);
        }
    }
    // Every range must fit in the file and be disjoint from every earlier range. Two half-open
    // ranges overlap only when each starts before the other ends, so [10,24) and [24,30) may
    // touch.
    for (size_t i = 0; i < mirrors.size(); ++i) {
        if (mirrors[i].first + mirrors[i].second > fileSize) {
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (mirrors[i].first < mirrors[j].first + mirrors[j].second &&
                mirrors[j].first < mirrors[i].first + mirrors[i].second) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeFileSettings(const FileSettings& settings, uint32_t fileSize) {
    const AccessRights& a = settings.access;
    // FileType 00, then FileOption, then the rights as two bytes: ReadWrite<<4|Change, then
    // Read<<4|Write.
    std::vector<uint8_t> out{0x00, static_cast<uint8_t>((settings.sdm ? kSdmBit : 0x00) | settings.commBits),
                             static_cast<uint8_t>(a.readWrite << 4 | a.change),
                             static_cast<uint8_t>(a.read << 4 | a.write)};
    Put3(out, fileSize);
    if (!settings.sdm) {
        return out;
    }
    const SdmSettings& s = *settings.sdm;
    // Bit 0 (ASCII encoding) is always set, which matches what ParseFileSettings demands.
    out.push_back(static_cast<uint8_t>((s.uid ? 0x80 : 0) | (s.readCtr ? 0x40 : 0) | (s.readCtrLimit ? 0x20 : 0) |
                                       (s.encFileData ? 0x10 : 0) | 0x01));
    // The high nibble is the RFU right, written as F.
    out.push_back(static_cast<uint8_t>(0xF0 | s.ctrRet));
    out.push_back(static_cast<uint8_t>(s.metaRead << 4 | s.fileRead));
    // Only the enabled offsets are written, in the same fixed order that ParseFileSettings reads
    // them.
    if (s.uid && s.PlainPiccData()) {
        Put3(out, s.uidOffset);
    }
    if (s.readCtr && s.PlainPiccData()) {
        Put3(out, s.readCtrOffset);
    }
    if (s.EncryptedPiccData()) {
        Put3(out, s.piccDataOffset);
    }
    if (s.Maced()) {
        Put3(out, s.macInputOffset);
        if (s.encFileData) {
            Put3(out, s.encOffset);
            Put3(out, s.encLength);
        }
        Put3(out, s.macOffset);
    }
    if (s.readCtrLimit) {
        Put3(out, s.readCtrLimitValue);
    }
    return out;
}

ParsedSettings ParseFileSettings(std::span<const uint8_t> data, uint32_t fileSize, bool sdmAllowed,
                                 uint32_t currentReadCtr) {
    ParsedSettings parsed;
    Reader in(data);
    const uint8_t option = in.Byte();
    const uint8_t rightsLow = in.Byte();
    const uint8_t rightsHigh = in.Byte();
    FileSettings& f = parsed.settings;
    f.commBits = option & 0x03;
    f.access = {static_cast<uint8_t>(rightsHigh >> 4), static_cast<uint8_t>(rightsHigh & 0x0F),
                static_cast<uint8_t>(rightsLow >> 4), static_cast<uint8_t>(rightsLow & 0x0F)};
    // Any FileOption bit other than 6, 1 and 0 makes the settings invalid. Invalidity is reported
    // only after the length check.
    bool valid = (option & ~(kSdmBit | 0x03)) == 0 && ValidRight(f.access.read) && ValidRight(f.access.write) &&
                 ValidRight(f.access.readWrite) && ValidRight(f.access.change);
    if ((option & kSdmBit) != 0) {
        // A file that cannot have SDM is refused with 9D at once, before any SDM field is read.
        if (!sdmAllowed) {
            parsed.status = 0x9D;
            return parsed;
        }
        SdmSettings s;
        const uint8_t options = in.Byte();
        const uint8_t sdmLow = in.Byte();
        const uint8_t sdmHigh = in.Byte();
        s.uid = (options & 0x80) != 0;
        s.readCtr = (options & 0x40) != 0;
        s.readCtrLimit = (options & 0x20) != 0;
        s.encFileData = (options & 0x10) != 0;
        s.ctrRet = sdmLow & 0x0F;
        s.metaRead = sdmHigh >> 4;
        s.fileRead = sdmHigh & 0x0F;
        // ASCII (bit 0) is the only encoding; bits 3-1 and the RFU right are fixed.
        valid = valid && (options & 0x0F) == 0x01 && (sdmLow >> 4) == kNever && ValidRight(s.ctrRet) &&
                ValidRight(s.metaRead) && ValidRight(s.fileRead) && s.fileRead != kFree;
        // Which offsets are present follows from the options and rights already read, so these
        // reads mirror EncodeFileSettings field for field.
        if (s.uid && s.PlainPiccData()) {
            s.uidOffset = in.Three();
        }
        if (s.readCtr && s.PlainPiccData()) {
            s.readCtrOffset = in.Three();
        }
        if (s.EncryptedPiccData()) {
            s.piccDataOffset = in.Three();
        }
        if (s.Maced()) {
            s.macInputOffset = in.Three();
            if (s.encFileData) {
                s.encOffset = in.Three();
                s.encLength = in.Three();
            }
            s.macOffset = in.Three();
        }
        if (s.readCtrLimit) {
            s.readCtrLimitValue = in.Three();
        }
        f.sdm = s;
    }
    // Length is judged before content: a short or over-long body answers 7E even when its fields
    // are also invalid.
    if (!in.Exact()) {
        parsed.status = 0x7E;
    } else if (!valid || (f.sdm && !SdmConsistent(*f.sdm, fileSize, currentReadCtr))) {
        parsed.status = 0x9E;
    }
    return parsed;
}

}  // namespace sim::ntag424
