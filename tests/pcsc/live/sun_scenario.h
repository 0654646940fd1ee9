// SPDX-License-Identifier: Apache-2.0
// One backend scenario for ntag424-dna over any reader stack (PC/SC through
// pcscd, libnfc through a PN532): personalise the tag (keys 2 and 1
// changed, a URL written, SDM enabled with ChangeFileSettings in Full mode),
// then read the NDEF file at two taps as an NFC Forum Type 4 reader does,
// without authentication, and check each URL with the backend of
// sun_backend.h. GoogleTest assertions inside.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "card/crc.h"
#include "sim/model/ntag424/ntag424_card.h"
#include "tests/pcsc/live/sun_backend.h"
#include "tests/sim/ntag424_host.h"

namespace sun_scenario {

using ntag424_test::Bytes;

inline constexpr sun_backend::Key kMetaReadKey{0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6,
                                               0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};
inline constexpr sun_backend::Key kFileReadKey{0x60, 0x3D, 0xEB, 0x10, 0x15, 0xCA, 0x71, 0xBE,
                                               0x2B, 0x73, 0xAE, 0xF0, 0x85, 0x7D, 0x77, 0x81};

inline uint16_t Sw(const Bytes& r) {
    return r.size() < 2 ? 0 : static_cast<uint16_t>(r[r.size() - 2] << 8 | r.back());
}

// Select the application and the NDEF file, read NLEN, then the message; the
// URI record's text after its https:// prefix code.
inline std::string ReadUrl(const std::function<Bytes(const Bytes&)>& transmit) {
    if (Sw(transmit({0x00, 0xA4, 0x04, 0x00, 0x07, 0xD2, 0x76, 0x00, 0x00, 0x85, 0x01, 0x01, 0x00})) != 0x9000 ||
        Sw(transmit({0x00, 0xA4, 0x00, 0x0C, 0x02, 0xE1, 0x04})) != 0x9000) {
        return "select failed";
    }
    const Bytes nlen = transmit({0x00, 0xB0, 0x00, 0x00, 0x02});
    if (nlen.size() != 4 || Sw(nlen) != 0x9000) {
        return "NLEN read failed";
    }
    const Bytes message = transmit({0x00, 0xB0, 0x00, 0x02, nlen[1]});
    if (message.size() != nlen[1] + 2u || Sw(message) != 0x9000 || message[0] != 0xD1 || message[3] != 0x55) {
        return "message read failed";
    }
    return "https://" + std::string(message.begin() + 5, message.end() - 2);
}

// tap: the tag leaves the field and is activated again; false when that failed.
inline void PersonaliseThenVerifyTwoTaps(const std::function<Bytes(const Bytes&)>& transmit,
                                         const std::function<bool()>& tap) {
    using ntag424_test::Cat;
    using ntag424_test::Le3;
    using ntag424_test::Mode;
    const Bytes zeroKey(16, 0x00);
    ntag424_test::Host host(transmit);
    ASSERT_EQ(host.SelectApplication().sw, 0x9000);
    ASSERT_TRUE(host.Authenticate(0, zeroKey));
    for (const auto& [keyNo, key] : {std::pair{uint8_t{2}, kMetaReadKey}, std::pair{uint8_t{1}, kFileReadKey}}) {
        const auto crc = card::DesfireCrc32(key);
        const auto changed = host.ChangeKey(keyNo, zeroKey, key, 0x01, Bytes(crc.begin(), crc.end()));
        ASSERT_EQ(changed.sw, 0x9100);
        ASSERT_TRUE(changed.macOk);
    }
    const std::string url = "sun.example.org/tap?e=" + std::string(32, '0') + "&c=" + std::string(16, '0');
    Bytes record{0xD1, 0x01, static_cast<uint8_t>(url.size() + 1), 0x55, 0x04};
    record.insert(record.end(), url.begin(), url.end());
    const Bytes ndef = Cat({{0x00, static_cast<uint8_t>(record.size())}, record});
    ASSERT_EQ(
        host.Command(0x8D, Cat({{0x02}, Le3(0), Le3(static_cast<uint32_t>(ndef.size()))}), ndef, Mode::Plain).sw,
        0x9100);
    const uint32_t picc = 2 + 5 + 22;
    const uint32_t mac = picc + 32 + 3;
    // SDM on, Plain; Read E, Write 0, RW 0, Change 0; UID + counter, ASCII;
    // SDMMetaRead 2, SDMFileRead 1, SDMCtrRet 1; PICCData, then the MAC over nothing.
    const auto set = host.Command(0x5F, {0x02},
                                  Cat({{0x40, 0x00, 0xE0, 0xC1, 0xF1, 0x21}, Le3(picc), Le3(mac), Le3(mac)}),
                                  Mode::Full);
    ASSERT_EQ(set.sw, 0x9100);
    ASSERT_TRUE(set.macOk);

    std::vector<std::string> urls;
    for (uint32_t count = 1; count <= 2; ++count) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(tap());
        urls.push_back(ReadUrl(transmit));
        const sun_backend::Verdict v = sun_backend::Verify(urls.back(), kMetaReadKey, kFileReadKey);
        EXPECT_TRUE(v.authentic) << v.why << ": " << urls.back();
        EXPECT_EQ(v.uid, Bytes(sim::Ntag424Card::kUid.begin(), sim::Ntag424Card::kUid.end()));
        EXPECT_EQ(v.counter, count);
    }
    EXPECT_NE(urls[0], urls[1]);
    // The backend is not fooled: another key, or one changed digit of the MAC.
    EXPECT_FALSE(sun_backend::Verify(urls[0], kMetaReadKey, kMetaReadKey).authentic);
    std::string forged = urls[1];
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_FALSE(sun_backend::Verify(forged, kMetaReadKey, kFileReadKey).authentic);
}

}  // namespace sun_scenario
