// SPDX-License-Identifier: Apache-2.0
// The SUN backend scenario of tests/pcsc/live/sun_scenario.h over libnfc:
// ntag424-dna on the virtual reader's PN532, APDUs through
// nfc_initiator_transceive_bytes (the PN532 runs ISO/IEC 14443-4), a tap
// as the field switched off and on and the tag selected again.
#include <gtest/gtest.h>
#include <nfc/nfc.h>

#include <cstdint>
#include <vector>

#include "tests/nfc/virtual_pn532.h"
#include "tests/pcsc/live/sun_scenario.h"

namespace nfc_test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Ntag424SunOverLibnfc, BackendVerifiesEachTapAndTheCounterRisesByOne) {
    VirtualPn532 pn532("ntag424-dna");
    nfc_context* context = nullptr;
    nfc_init(&context);
    ASSERT_NE(context, nullptr);
    nfc_device* device = nfc_open(context, pn532.Connstring().c_str());
    ASSERT_NE(device, nullptr);
    ASSERT_GE(nfc_initiator_init(device), 0);
    const nfc_modulation modulation{NMT_ISO14443A, NBR_106};
    nfc_target target{};
    ASSERT_EQ(nfc_initiator_select_passive_target(device, modulation, nullptr, 0, &target), 1);
    EXPECT_EQ(target.nti.nai.abtAtqa[0], 0x03);
    EXPECT_EQ(target.nti.nai.abtAtqa[1], 0x44);
    EXPECT_EQ(target.nti.nai.btSak, 0x20);
    EXPECT_EQ(Bytes(target.nti.nai.abtAts, target.nti.nai.abtAts + target.nti.nai.szAtsLen),
              (Bytes{0x77, 0x77, 0x71, 0x02, 0x80}));

    const auto transmit = [&](const Bytes& apdu) {
        uint8_t answer[300];
        const int n = nfc_initiator_transceive_bytes(device, apdu.data(), apdu.size(), answer, sizeof answer, 2000);
        return n < 0 ? Bytes{} : Bytes(answer, answer + n);
    };
    const auto tap = [&] {
        return nfc_initiator_deselect_target(device) >= 0 &&
               nfc_device_set_property_bool(device, NP_ACTIVATE_FIELD, false) >= 0 &&
               nfc_device_set_property_bool(device, NP_ACTIVATE_FIELD, true) >= 0 &&
               nfc_initiator_select_passive_target(device, modulation, nullptr, 0, &target) == 1;
    };
    sun_scenario::PersonaliseThenVerifyTwoTaps(transmit, tap);
    nfc_close(device);
    nfc_exit(context);
}

}  // namespace
}  // namespace nfc_test
