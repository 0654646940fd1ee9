// What the library knows of the card it last selected, and of the state it
// left it in. The chip does not report the card's ISO/IEC 14443-3 state, so
// the library keeps it from its own commands, and answers WRONG_STATE,
// NOT_AUTHENTICATED and the range errors itself, in the simulated reader's
// order, before anything goes over the air.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/formats/access_conditions.h"
#include "sim/formats/classic_layout.h"

namespace nfc_reader {

// The card kinds the SAK tells apart.
enum class CardFamily { Classic1K, Classic4K, Ultralight, Iso14443_4Only };

inline constexpr int kUltralightPages = 16;

struct SelectedCard {
    std::vector<uint8_t> uid;
    uint8_t sak = 0;

    CardFamily Family() const;
    bool IsClassic() const { return Family() == CardFamily::Classic1K || Family() == CardFamily::Classic4K; }
    bool SpeaksIso14443_4() const { return (sak & 0x20) != 0; }
    // Classic only.
    sim::ClassicLayout Layout() const;
    // The four UID bytes MIFARE authentication takes: the last four.
    const uint8_t* AuthUid() const { return uid.data() + uid.size() - 4; }
};

struct Authentication {
    int sector;
    sim::KeyType key;
    std::array<uint8_t, 6> keyBytes;  // a key change keeps key B, which a key B login proves
};

struct CardInField {
    std::optional<SelectedCard> card;  // the last card selected, kept after it leaves the active state
    bool active = false;               // selected at layer 3 (or in ISO/IEC 14443-4)
    bool protocol = false;             // ISO/IEC 14443-4 activated (RATS answered)
    std::optional<Authentication> auth;
    std::vector<uint8_t> ats;

    // The card stopped being selected: REQA, HLTA, DESELECT, a failed
    // authentication, the field going off, the device reopened.
    void Deselected() {
        active = false;
        protocol = false;
        auth.reset();
    }
};

}  // namespace nfc_reader
