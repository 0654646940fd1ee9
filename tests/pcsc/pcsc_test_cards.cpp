// SPDX-License-Identifier: Apache-2.0
#include "tests/pcsc/pcsc_test_cards.h"

namespace pcsc_test {

std::vector<uint8_t> AtrOf(CardKind card) {
    if (card == CardKind::Dual) {
        std::vector<uint8_t> atr = Bytes("3B 88 80 01 54 45 4C 56 4F 52 49 4E");
        uint8_t tck = 0;
        for (size_t i = 1; i < atr.size(); ++i) {
            tck ^= atr[i];
        }
        atr.push_back(tck);
        return atr;
    }
    const std::string name = card == CardKind::Classic1K   ? "00 01 00 00 00 00 6A"
                             : card == CardKind::Classic4K ? "00 02 00 00 00 00 69"
                                                           : "00 03 00 00 00 00 68";
    return Bytes("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 " + name);
}

std::string UidOf(CardKind card) {
    switch (card) {
    case CardKind::Classic1K: return "3A 51 7C 92";
    case CardKind::Classic4K: return "4B 62 8D A3";
    case CardKind::Ultralight: return "04 2F 6A 81 C5 3D 90";
    case CardKind::Dual: return "5C 73 9E B4";
    }
    return "";
}

std::vector<Step> BasicProbe() {
    return {S("FF 00 48 00 00", "6D 00"), S("FF 00 40 00 04 00 00 00 00", "6D 00"), S("FF 00 00 00 02 D4 02", "6D 00")};
}

std::vector<Step> VendorProbe() {
    // "PN53x 1.0" without a status word, then the chip's firmware.
    return {S("FF 00 48 00 00", "50 4E 35 33 78 20 31 2E 30"), S("FF 00 00 00 02 D4 02", "D5 03 32 01 06 07 90 00")};
}

std::vector<Step> SelectSteps(ReaderKind reader, CardKind card) {
    std::vector<Step> steps;
    if (reader == ReaderKind::Vendor) {
        steps = VendorProbe();
    } else if (reader == ReaderKind::Direct) {
        steps.push_back(S("FF 00 48 00 00", "6A 81"));
        steps.push_back(S("FF 00 40 00 04 00 00 00 00", "6A 81"));  // no LED either
        steps.push_back(S("FF 00 00 00 02 D4 02", "D5 03 32 01 06 07 90 00"));
    } else {
        steps = BasicProbe();
    }
    const std::string uid = UidOf(card);
    steps.push_back(S("FF CA 00 00 00", uid + " 90 00"));
    if (reader == ReaderKind::Basic) {
        steps.push_back(S("FF CA 02 00 01", "6D 00"));  // no SAK by GET DATA: the ATR tells it
        if (card == CardKind::Ultralight) {
            // The Ultralight family by its pages: a plain Ultralight refuses
            // page 19 (MF0UL11's last), and the reader is connected again.
            steps.push_back(S("FF B0 00 13 10", "6A 82"));
            const std::vector<Step> probe = BasicProbe();
            steps.insert(steps.end(), probe.begin(), probe.end());
        }
        if (card == CardKind::Dual) {
            // An ISO/IEC 14443-4 card is asked whether it is a DESFire;
            // this one does not know the wrapped GetVersion's class.
            steps.push_back(S("90 60 00 00 00", "6E 00"));
        }
    } else {
        const std::string target = card == CardKind::Classic1K   ? "00 04 08 04"
                                   : card == CardKind::Classic4K ? "00 02 18 04"
                                   : card == CardKind::Ultralight ? "00 44 00 07"
                                                                  : "00 04 28 04";
        const std::string ats = card == CardKind::Dual ? " 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E" : "";
        const std::string listed = "D5 4B 01 01 " + target + " " + uid + ats + " 90 00";
        steps.push_back(S("FF 00 00 00 04 D4 4A 01 00", listed));
        if (card == CardKind::Ultralight) {
            // SAK 00: a plain Ultralight is silent (D5 41 01) to GET_VERSION
            // and to the Ultralight C's authenticate, and is listed again
            // after each.
            steps.push_back(S("FF 00 00 00 04 D4 40 01 60", "D5 41 01 90 00"));
            steps.push_back(S("FF 00 00 00 04 D4 4A 01 00", listed));
            steps.push_back(S("FF 00 00 00 05 D4 40 01 1A 00", "D5 41 01 90 00"));
            steps.push_back(S("FF 00 00 00 04 D4 4A 01 00", listed));
        }
    }
    return steps;
}

}  // namespace pcsc_test
