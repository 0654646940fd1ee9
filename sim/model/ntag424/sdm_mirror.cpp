// SPDX-License-Identifier: Apache-2.0
#include "sim/model/ntag424/sdm_mirror.h"

#include <string>

namespace sim::ntag424 {

namespace {

void Write(Bytes& image, uint32_t offset, const std::string& text) {
    for (size_t i = 0; i < text.size() && offset + i < image.size(); ++i) {
        image[offset + i] = static_cast<uint8_t>(text[i]);
    }
}

}  // namespace

Bytes MirrorSdm(std::span<const uint8_t> file, const SdmSettings& sdm, std::span<const uint8_t> uid,
                uint32_t readCtr, std::span<const Key, kKeys> keys, std::span<const uint8_t> padding) {
    Bytes image(file.begin(), file.end());
    const Bytes ctrLsb{static_cast<uint8_t>(readCtr), static_cast<uint8_t>(readCtr >> 8),
                       static_cast<uint8_t>(readCtr >> 16)};
    if (sdm.PlainPiccData()) {
        if (sdm.uid) {
            Write(image, sdm.uidOffset, AsciiHex(uid));
        }
        if (sdm.readCtr && sdm.readCtrOffset != kNoMirror) {
            const Bytes ctrMsb(ctrLsb.rbegin(), ctrLsb.rend());  // as a number, most significant first
            Write(image, sdm.readCtrOffset, AsciiHex(ctrMsb));
        }
    } else if (sdm.EncryptedPiccData()) {
        const Bytes cryptogram = EncryptPiccData(keys[sdm.metaRead], sdm.uid ? uid : std::span<const uint8_t>{},
                                                 sdm.readCtr ? std::span<const uint8_t>(ctrLsb)
                                                             : std::span<const uint8_t>{},
                                                 padding);
        Write(image, sdm.piccDataOffset, AsciiHex(cryptogram));
    }
    if (!sdm.Maced()) {
        return image;
    }
    const SdmKeys session = DeriveSdmKeys(keys[sdm.fileRead], uid, ctrLsb, sdm.uid, sdm.readCtr);
    if (sdm.encFileData) {
        // The first half of the placeholder is the plaintext; its hex fills all of it.
        const auto plain = std::span<const uint8_t>(image).subspan(sdm.encOffset, sdm.encLength / 2);
        Write(image, sdm.encOffset, AsciiHex(EncryptSdmFileData(session.enc, ctrLsb, plain)));
    }
    const auto input = std::span<const uint8_t>(image).subspan(sdm.macInputOffset, sdm.macOffset - sdm.macInputOffset);
    Write(image, sdm.macOffset, AsciiHex(MacT(session.mac, input)));
    return image;
}

}  // namespace sim::ntag424
