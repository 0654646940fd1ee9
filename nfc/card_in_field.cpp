#include "nfc/card_in_field.h"

namespace nfc_reader {

CardFamily SelectedCard::Family() const {
    if ((sak & 0x18) == 0x18) {
        return CardFamily::Classic4K;
    }
    if ((sak & 0x08) != 0) {
        return CardFamily::Classic1K;
    }
    return SpeaksIso14443_4() ? CardFamily::Iso14443_4Only : CardFamily::Ultralight;
}

sim::ClassicLayout SelectedCard::Layout() const {
    return sim::ClassicLayout(Family() == CardFamily::Classic4K ? sim::ClassicSize::k4K : sim::ClassicSize::k1K);
}

}  // namespace nfc_reader
