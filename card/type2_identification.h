// SPDX-License-Identifier: Apache-2.0
// The second stage of the MIFARE type identification procedure for a card
// whose SAK is 00: the whole Ultralight family (Ultralight, Ultralight C,
// Ultralight EV1, NTAG21x) shares that SAK and its ATQA, so a reader asks
// the card. GET_VERSION first (EV1 and NTAG answer it with 8 bytes: product
// type and storage size name the family), then the Ultralight C's
// authenticate (1A 00 answered with AF and 8 bytes), else a plain
// Ultralight, which answers neither. Every library runs it over its own
// wire through Type2Probe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "card/identification.h"

namespace card {

// A reader's way to the selected card.
class Type2Probe {
public:
    virtual ~Type2Probe() = default;
    // One frame to the card (the reader adds and checks the CRC): its
    // answer; nothing for silence, a NAK or a frame that did not arrive.
    virtual std::optional<std::vector<uint8_t>> Transceive(std::span<const uint8_t> frame) = 0;
    // The card selected again, after a probe that left it idle (silence or
    // a NAK) or halfway through an authentication; false: it did not answer.
    virtual bool Reselect() = 0;
};

// The family a GET_VERSION answer names: the vendor, product type and
// storage size bytes of a family's own answer (type2_family.h: NXP, 03
// Ultralight EV1 0B/0E, 04 NTAG 0F/11/13); nothing for any other answer.
// Subtype and version bytes do not matter.
std::optional<Family> FamilyFromGetVersion(std::span<const uint8_t> answer);

// The Type 2 family with exactly that many pages (the seven families' page
// counts are all distinct); nothing for any other count.
std::optional<Family> Type2FamilyWithPages(int pages);
// The pages READ reaches on the family with that many pages, where it rolls
// over (the Ultralight C's key pages never read); any other count: pages.
int Type2ReadablePages(int pages);

// A reader's way to the selected card when it passes on no raw frame: a
// storage-card READ of one page (the reader's READ BINARY).
class Type2PageReader {
public:
    enum class Outcome {
        Read,     // the card answered the page
        Refused,  // the card (or the reader for it) refused: no such page, or one it protects
        Lost,     // the reader or the card went away: the identification stops
    };
    virtual ~Type2PageReader() = default;
    virtual Outcome ReadPage(int page) = 0;
    // The card selected again after a refused read, which left it idle;
    // false: it did not come back.
    virtual bool Reselect() = 0;
};

// The family of a card behind SAK 00 told by its memory alone: READ at the
// last readable page of each family, in rising order, until one is
// refused. The families' last readable pages are all distinct (15, 19, 40,
// 43 on the Ultralight C whose key pages never read, 44, 134, 230), so a
// card whose pages all read is named exactly. A card that protects reads
// from some page on is named as a smaller family: never a page it lacks is
// reached through READ past its last one, though the name may be wrong
// (a read-protected NTAG213 from page 44 reads as an Ultralight C). At most
// one read is refused, and the card is selected again after it. Nothing
// when the card went away.
std::optional<CardType> IdentifyType2ByReads(Type2PageReader& reader);

// The card behind SAK 00, told apart by asking it. A GET_VERSION answer
// that names no family here gives the Ultralight family's 16 pages, as the
// SAK alone does. Nothing when the card did not come back after a probe.
std::optional<CardType> IdentifyType2(Type2Probe& probe);

}  // namespace card
