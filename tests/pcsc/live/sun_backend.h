// SPDX-License-Identifier: Apache-2.0
// The backend side of SUN messages, as NXP's application note AN12196 (§4)
// describes it and independently of the card model: from the URL's
// encrypted PICCData (e=) and SDMMAC (c=), decrypt the UID and read counter
// with the SDMMetaReadKey, derive the SDM MAC session key from the
// SDMFileReadKey, and check the MAC. libcrypto directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sun_backend {

using Key = std::array<uint8_t, 16>;

struct Verdict {
    bool authentic = false;
    std::string why;  // when not authentic
    std::vector<uint8_t> uid;
    uint32_t counter = 0;
};

// url holds "e=" + 32 hex digits and, right after them, "&c=" + 16 hex
// digits (the MAC over an empty input, as the note's Table 5 layout has it).
Verdict Verify(const std::string& url, const Key& metaReadKey, const Key& fileReadKey);

}  // namespace sun_backend
