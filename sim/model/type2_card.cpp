// SPDX-License-Identifier: Apache-2.0
#include "sim/model/type2_card.h"

#include <algorithm>
#include <memory>
#include <random>

#include "card/commands.h"
#include "card/little_endian.h"
#include "sim/model/originality_signature.h"

namespace sim {

namespace {

// Counters are 24-bit and answered as three bytes. An increment past this limit is refused, and
// the NFC counter stops here.
constexpr uint32_t kCounterMax = 0xFFFFFF;
// The single byte CHECK_TEARING answers for any counter index below 3; the model never records a
// tearing event.
constexpr uint8_t kNoTearing = 0xBD;

// NTAG21x at delivery: the CC (page 3) and pages 4-5 (an empty NDEF message).
struct NtagImage {
    Page cc;
    Page page4;
    Page page5;
};

// Returns nullopt for every family that is not an NTAG, which IsNtag relies on. For the NTAG215
// and NTAG216, page 5 stays zero.
std::optional<NtagImage> NtagDelivery(card::Family family) {
    switch (family) {
    case card::Family::Ntag213:
        return NtagImage{{0xE1, 0x10, 0x12, 0x00}, {0x01, 0x03, 0xA0, 0x0C}, {0x34, 0x03, 0x00, 0xFE}};
    case card::Family::Ntag215:
        return NtagImage{{0xE1, 0x10, 0x3E, 0x00}, {0x03, 0x00, 0xFE, 0x00}, {}};
    case card::Family::Ntag216:
        return NtagImage{{0xE1, 0x10, 0x6D, 0x00}, {0x03, 0x00, 0xFE, 0x00}, {}};
    default:
        return std::nullopt;
    }
}

bool IsNtag(card::Family family) { return NtagDelivery(family).has_value(); }

}  // namespace

// pages_ is sized from layout_, which works because layout_ is declared, and so initialized,
// before pages_.
Type2Card::Type2Card(CardIdentity identity, card::Family family)
    : Card(std::move(identity)), family_(family), layout_(card::LayoutOf(family)),
      pages_(static_cast<size_t>(layout_.pages)) {
    const auto& uid = Identity().uid;
    // The check byte is the XOR of 0x88 with the first three UID bytes. For example, UID 04 11 22
    // gives 0x88 ^ 0x04 ^ 0x11 ^ 0x22 = 0xBF.
    At(0) = {uid[0], uid[1], uid[2], static_cast<uint8_t>(0x88 ^ uid[0] ^ uid[1] ^ uid[2])};
    At(1) = {uid[3], uid[4], uid[5], uid[6]};
    // Byte 0 is the XOR of UID bytes 3 to 6. Bytes 2 and 3 are the static lock bytes, which start
    // at zero, with nothing locked.
    At(2) = {static_cast<uint8_t>(uid[3] ^ uid[4] ^ uid[5] ^ uid[6]), kInternalByte, 0x00, 0x00};
    if (const auto ntag = NtagDelivery(family)) {
        At(3) = ntag->cc;
        At(4) = ntag->page4;
        At(5) = ntag->page5;
    }
    if (layout_.dynamicLockPage >= 0) {
        At(layout_.dynamicLockPage)[3] = card::kDynamicLockFiller;
    }
    // Families without a configuration page skip this step; so does the plain Ultralight, whose
    // Auth0 then reports that no page is protected.
    if (HasConfig()) {
        const int cfg = layout_.configPage;
        // NTAG: MIRROR 04 (strong modulation on); EV1: MOD 00. AUTH0 FF: nothing protected.
        At(cfg) = {static_cast<uint8_t>(IsNtag(family) ? 0x04 : 0x00), 0x00, 0x00, 0xFF};
        // ACCESS 00; EV1's VCTID 05.
        At(cfg + 1) = {0x00, static_cast<uint8_t>(IsNtag(family) ? 0x00 : 0x05), 0x00, 0x00};
        At(cfg + 2) = {0xFF, 0xFF, 0xFF, 0xFF};  // PWD
        At(cfg + 3) = {0x00, 0x00, 0x00, 0x00};  // PACK
    }
    if (layout_.tripleDesAuthentication) {
        At(card::kUltralightCAuth0Page) = {0x30, 0x00, 0x00, 0x00};  // 30h: nothing protected
        // The 16 key bytes fill four pages in order from kUltralightCKeyPage. For example, i = 5
        // goes to page kUltralightCKeyPage + 1, byte 1.
        for (size_t i = 0; i < kUltralightCDefaultKeyPages.size(); ++i) {
            At(card::kUltralightCKeyPage + static_cast<int>(i / 4))[i % 4] = kUltralightCDefaultKeyPages[i];
        }
    }
    // Families without a signature keep signature_ all zeros, which is also what READ_SIG returns
    // for them.
    if (layout_.signature) {
        signature_ = OriginalitySignature(uid);
    }
    // Seeding with the UID makes each card's sequence of RndB values repeat from run to run. The
    // shared_ptr lets the lambda's const call advance the generator, and it keeps every copy of
    // the std::function on one sequence.
    std::seed_seq seed(uid.begin(), uid.end());
    auto generator = std::make_shared<std::mt19937>(seed);
    challenge_ = [generator] {
        card::DesBlock block{};
        for (auto& b : block) {
            // Only the low byte of each 32-bit draw is kept.
            b = static_cast<uint8_t>((*generator)());
        }
        return block;
    };
}

// Only session state is dropped here; failedPasswords_, the counters, nfcCounted_ and the pages
// all survive.
void Type2Card::ResetSession() {
    authenticated_ = false;
    pendingWrite_.reset();
    challenge_rndB_.reset();
}

// Returns the first page that needs authentication. Without a configuration page or 3DES it
// returns the page count, so every page compares below it.
int Type2Card::Auth0() const {
    if (HasConfig()) {
        return pages_[static_cast<size_t>(layout_.configPage)][card::kAuth0Byte];
    }
    if (layout_.tripleDesAuthentication) {
        return pages_[card::kUltralightCAuth0Page][0];
    }
    return layout_.pages;  // no protection
}

// Pages below AUTH0 are always readable. At or above AUTH0, reads need authentication only if the
// PROT bit of ACCESS is set, or, on the Ultralight C, only if bit 0 of AUTH1 is clear.
bool Type2Card::ReadProtected(int page) const {
    if (authenticated_ || page < Auth0()) {
        return false;
    }
    if (HasConfig()) {
        return (pages_[static_cast<size_t>(layout_.configPage + 1)][0] & card::kAccessProt) != 0;
    }
    if (layout_.tripleDesAuthentication) {
        return (pages_[card::kUltralightCAuth1Page][0] & 0x01) == 0;
    }
    return false;
}

// Unlike reads, writes from AUTH0 on always need authentication, whatever PROT or AUTH1 say.
bool Type2Card::WriteProtected(int page) const { return !authenticated_ && page >= Auth0(); }

// Pages 0 to 15 follow the static lock bytes (page 2, bytes 2 and 3). The Ultralight C then uses
// its own two lock bytes. Other families lock pages from 16 up to, but not including, the dynamic
// lock page; pages past that are never lock-bit locked here.
bool Type2Card::Locked(int page) const {
    const Page& lock = pages_[card::kType2LockPage];
    if (page < 16) {
        return card::StaticLockLocks(std::span<const uint8_t, 2>(lock.data() + 2, 2), page);
    }
    if (layout_.tripleDesAuthentication) {
        const Page& ulc = pages_[static_cast<size_t>(layout_.dynamicLockPage)];
        return card::UltralightCLockLocks(std::span<const uint8_t, 2>(ulc.data(), 2), page);
    }
    if (layout_.dynamicLockPage >= 0 && page < layout_.dynamicLockPage) {
        const Page& dynamic = pages_[static_cast<size_t>(layout_.dynamicLockPage)];
        return card::DynamicLockLocks(std::span<const uint8_t, 3>(dynamic.data(), 3), layout_.dynamicLockGranularity,
                                      page);
    }
    return false;
}

// PWD and PACK never read back; byte 3 of the dynamic lock page reads BD.
Page Type2Card::ReadPage(int page) const {
    // Every page from configPage + 2 on (PWD, PACK) reads as zeros, whatever is stored.
    if (HasConfig() && page >= layout_.configPage + 2) {
        return Page{};
    }
    Page bytes = pages_[static_cast<size_t>(page)];
    if (page == layout_.dynamicLockPage) {
        bytes[3] = card::kDynamicLockFiller;
    }
    return bytes;
}

// The counter goes up at most once per power-up, since PowerLost clears nfcCounted_. The flag is
// set even when NFC_CNT_EN is clear, so setting the bit later takes effect only after power is
// lost.
void Type2Card::CountNfcRead() {
    if (!IsNtag(family_) || nfcCounted_) {
        return;
    }
    nfcCounted_ = true;
    if ((pages_[static_cast<size_t>(layout_.configPage + 1)][0] & card::kAccessNfcCounterEnable) != 0 &&
        counters_[2] < kCounterMax) {
        ++counters_[2];
    }
}

// Rolls over after the last readable page, or just before AUTH0 when the
// pages from AUTH0 on are read-protected.
std::optional<std::vector<uint8_t>> Type2Card::Read(int page) {
    // Only the start page is checked here; the pages after it wrap around instead of failing.
    if (page >= layout_.readablePages || ReadProtected(page)) {
        return std::nullopt;
    }
    // The wrap point. For example, with 45 readable pages and pages from 16 on read-protected,
    // READ 14 returns pages 14, 15, 0 and 1; with no protection, READ 43 returns 43, 44, 0 and 1.
    const int end = ReadProtected(layout_.readablePages - 1) ? std::min(Auth0(), layout_.readablePages)
                                                             : layout_.readablePages;
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i) {
        const Page bytes = ReadPage((page + i) % end);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Counting happens only after a read that succeeded.
    CountNfcRead();
    return out;
}

CardReply Type2Card::FastRead(int from, int to) {
    // The range is inclusive and does not wrap. A single protected page anywhere in it refuses the
    // whole command, and nothing is counted.
    if (from > to || to >= layout_.readablePages) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    std::vector<uint8_t> out;
    for (int page = from; page <= to; ++page) {
        if (ReadProtected(page)) {
            return CardReply::Refuse(kNakInvalidArgument);
        }
        const Page bytes = ReadPage(page);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    CountNfcRead();
    return CardReply::Bytes(std::move(out));
}

CardReply Type2Card::WritePage(int page, std::span<const uint8_t, 4> data) {
    // Pages 0 and 1 (the UID) are never writable. Authentication and lock bits are checked before
    // any special handling of a page.
    if (page < 2 || page >= layout_.pages || WriteProtected(page) || Locked(page)) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    Page& target = At(page);
    if (page == card::kType2LockPage) {
        // Only bytes 2 and 3 of the lock page take the data, merged by StaticLockWrite; bytes 0
        // and 1 ignore what was sent.
        const auto lock = card::StaticLockWrite(std::span<const uint8_t, 2>(target.data() + 2, 2), data.subspan<2, 2>());
        std::copy(lock.begin(), lock.end(), target.begin() + 2);
        return CardReply::Acknowledge();
    }
    if (page == card::kType2OtpPage) {  // OTP or CC: bits are only ever set
        for (size_t i = 0; i < target.size(); ++i) {
            target[i] = static_cast<uint8_t>(target[i] | data[i]);
        }
        return CardReply::Acknowledge();
    }
    // The Ultralight C merges two lock bytes and the other families merge three; in neither case
    // is byte 3 taken from the frame.
    if (page == layout_.dynamicLockPage) {
        if (layout_.tripleDesAuthentication) {
            const auto lock = card::UltralightCLockWrite(std::span<const uint8_t, 2>(target.data(), 2), data.first<2>());
            std::copy(lock.begin(), lock.end(), target.begin());
        } else {
            const auto lock = card::DynamicLockWrite(std::span<const uint8_t, 3>(target.data(), 3), data.first<3>());
            std::copy(lock.begin(), lock.end(), target.begin());
        }
        return CardReply::Acknowledge();
    }
    // CFGLCK freezes only the two configuration pages; PWD and PACK stay writable below it.
    if (HasConfig() && page <= layout_.configPage + 1 && page >= layout_.configPage &&
        (pages_[static_cast<size_t>(layout_.configPage + 1)][0] & card::kAccessCfgLock) != 0) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    // For example, a first write of 05 00 sets the counter to 5, and a later write of 13 adds only
    // 3, giving 8. A sum over 0xFFFF is refused and leaves the counter unchanged. A first write of
    // zero leaves it at 0, so the next write sets it again.
    if (layout_.tripleDesAuthentication && page == card::kUltralightCCounterPage) {
        // The first write sets the counter; later ones add byte 0's low nibble.
        const uint32_t current = static_cast<uint32_t>(target[0] | target[1] << 8);
        const uint32_t next = current == 0 ? static_cast<uint32_t>(data[0] | data[1] << 8) : current + (data[0] & 0x0F);
        if (next > 0xFFFF) {
            return CardReply::Refuse(kNakInvalidArgument);
        }
        target[0] = static_cast<uint8_t>(next & 0xFF);
        target[1] = static_cast<uint8_t>(next >> 8);
        return CardReply::Acknowledge();
    }
    std::copy(data.begin(), data.end(), target.begin());
    return CardReply::Acknowledge();
}

// AUTHLIM failures in a row disable the password for good (0: no limit).
CardReply Type2Card::PasswordAuth(std::span<const uint8_t, 4> password) {
    const int cfg = layout_.configPage;
    // AUTHLIM is the low bits of ACCESS. Once the failures reach it, even the right password is
    // refused, and because only a success resets the count, the lock never ends.
    const int limit = pages_[static_cast<size_t>(cfg + 1)][0] & card::kAccessAuthLimit;
    if (limit != 0 && failedPasswords_ >= limit) {
        return CardReply::Refuse(kNakNotAllowed);
    }
    const Page& pwd = pages_[static_cast<size_t>(cfg + 2)];
    if (!std::equal(pwd.begin(), pwd.end(), password.begin())) {
        // Failures are counted even when the limit is 0.
        ++failedPasswords_;
        return CardReply::Refuse(kNakInvalidArgument);
    }
    failedPasswords_ = 0;
    // Stays authenticated until ResetSession, and answers with the first two PACK bytes.
    authenticated_ = true;
    const Page& pack = pages_[static_cast<size_t>(cfg + 3)];
    return CardReply::Bytes({pack[0], pack[1]});
}

CardReply Type2Card::ReadCounter(int index) const {
    // An NTAG has only counter 2, the NFC counter; an EV1 has counters 0 up to layout_.counters -
    // 1.
    const bool exists = IsNtag(family_) ? index == 2 : index >= 0 && index < layout_.counters;
    if (!exists) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    if (IsNtag(family_) && !authenticated_ &&
        (pages_[static_cast<size_t>(layout_.configPage + 1)][0] & card::kAccessNfcCounterPwdProtected) != 0) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    const uint32_t value = counters_[static_cast<size_t>(index)];
    // Answered least significant byte first: 0x012345 becomes 45 23 01.
    return CardReply::Bytes({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16)});
}

CardReply Type2Card::IncrementCounter(int index, std::span<const uint8_t, 3> amount) {
    if (index < 0 || index >= layout_.counters) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    uint32_t& counter = counters_[static_cast<size_t>(index)];
    // No overflow can occur here, since both values are at most 0xFFFFFF. For example, 0xFFFFF0 +
    // 0x20 = 0x1000010 exceeds kCounterMax and is refused.
    const uint32_t sum = counter + card::LittleEndian(amount);
    if (sum > kCounterMax) {
        return CardReply::Refuse(kNakNotAllowed);  // the counter stays as it was
    }
    counter = sum;
    return CardReply::Acknowledge();
}

// Gathers the four key pages in page order and leaves their arrangement into a key to
// card::UltralightCKeyFromPages.
card::UltralightCKey Type2Card::UltralightCKey() const {
    std::array<uint8_t, 16> stored{};
    for (size_t i = 0; i < stored.size(); ++i) {
        stored[i] = pages_[static_cast<size_t>(card::kUltralightCKeyPage) + i / 4][i % 4];
    }
    return card::UltralightCKeyFromPages(stored);
}

// 1A 00: AF and ek(RndB), IV 0.
CardReply Type2Card::AuthenticateStep1() {
    // The ciphertext is kept as the IV for step 2. If encryption fails, the card stays silent and
    // no challenge is left pending.
    const card::DesBlock rndB = challenge_();
    const auto key = UltralightCKey();
    const auto cipher = card::TripleDesEncrypt(key, {}, rndB);
    if (cipher.size() != 8) {
        return CardReply::Quiet();
    }
    std::copy(cipher.begin(), cipher.end(), challengeCipher_.begin());
    challenge_rndB_ = rndB;
    std::vector<uint8_t> answer{card::kUltralightCAdditionalFrame};
    answer.insert(answer.end(), cipher.begin(), cipher.end());
    return CardReply::Bytes(std::move(answer));
}

// AF ek(RndA || RndB'), IV ek(RndB): 00 and ek(RndA'), IV the last block
// received; a wrong RndB' is a NAK.
CardReply Type2Card::AuthenticateStep2(std::span<const uint8_t> frame) {
    // The pending challenge is taken and cleared first, so any failure below ends the handshake.
    // Answer calls this only while a challenge is pending. The 17 bytes are AF followed by two
    // encrypted blocks.
    const card::DesBlock rndB = *challenge_rndB_;
    challenge_rndB_.reset();
    if (frame.size() != 17) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    const auto key = UltralightCKey();
    const auto cipher = frame.subspan(1);
    const auto plain = card::TripleDesDecrypt(key, challengeCipher_, cipher);
    const card::DesBlock expected = card::RotateLeft(rndB);
    // The second decrypted block must equal RndB after card::RotateLeft; the first block is RndA.
    if (plain.size() != 16 || !std::equal(expected.begin(), expected.end(), plain.begin() + 8)) {
        return CardReply::Refuse(kNakInvalidArgument);
    }
    card::DesBlock rndA{};
    std::copy_n(plain.begin(), 8, rndA.begin());
    card::DesBlock iv{};
    // The answer's IV is the last encrypted block received.
    std::copy(cipher.end() - 8, cipher.end(), iv.begin());
    const auto answerCipher = card::TripleDesEncrypt(key, iv, card::RotateLeft(rndA));
    authenticated_ = true;
    std::vector<uint8_t> answer{0x00};
    answer.insert(answer.end(), answerCipher.begin(), answerCipher.end());
    return CardReply::Bytes(std::move(answer));
}

CardReply Type2Card::Answer(std::span<const uint8_t> frame) {
    // Dispatch order: a pending COMPATIBILITY WRITE's data frame comes first, then a pending
    // Ultralight C challenge, then commands matched by code and exact length. Anything else gets
    // no answer.
    if (pendingWrite_) {
        const int page = *pendingWrite_;
        pendingWrite_.reset();
        // The data frame must be 16 bytes, of which only the first 4 are written. A wrong length
        // drops the pending write silently.
        if (frame.size() != 16) {
            return CardReply::Quiet();
        }
        return WritePage(page, frame.first<4>());
    }
    if (challenge_rndB_) {
        // A frame without AF gets no answer, and the challenge stays pending for a later AF frame.
        if (frame[0] != card::kUltralightCAdditionalFrame) {
            return CardReply::Quiet();
        }
        return AuthenticateStep2(frame);
    }
    const uint8_t command = frame[0];
    const bool extended = layout_.version.has_value();  // NTAG21x and EV1
    const size_t size = frame.size();
    if (command == card::kRead && size == 2) {
        auto data = Read(frame[1]);
        return data ? CardReply::Bytes(std::move(*data)) : CardReply::Refuse(kNakInvalidArgument);
    }
    if (command == card::kUltralightWrite && size == 6) {
        return WritePage(frame[1], frame.subspan<2, 4>());
    }
    if (command == card::kCompatibilityWrite && size == 2) {
        // Only the range is checked here; protection and lock bits are checked when the data frame
        // reaches WritePage, so this first frame is acknowledged even for a locked page.
        if (frame[1] < 2 || frame[1] >= layout_.pages) {
            return CardReply::Refuse(kNakInvalidArgument);
        }
        pendingWrite_ = frame[1];
        return CardReply::Acknowledge();
    }
    // Only the argument 00 starts the handshake.
    if (layout_.tripleDesAuthentication && command == card::kUltralightCAuthenticate && size == 2 && frame[1] == 0x00) {
        return AuthenticateStep1();
    }
    if (!extended) {
        return CardReply::Quiet();  // neither GET_VERSION nor the commands after it
    }
    if (command == card::kGetVersion && size == 1) {
        return CardReply::Bytes({layout_.version->begin(), layout_.version->end()});
    }
    if (command == card::kFastRead && size == 3) {
        return FastRead(frame[1], frame[2]);
    }
    if (command == card::kPasswordAuth && size == 5) {
        return PasswordAuth(frame.subspan<1, 4>());
    }
    if (command == card::kReadCounter && size == 2) {
        return ReadCounter(frame[1]);
    }
    if (command == card::kReadSignature && size == 2 && frame[1] == 0x00) {
        return CardReply::Bytes({signature_.begin(), signature_.end()});
    }
    // Three counters mark the EV1, the only family with these commands.
    if (layout_.counters == 3) {  // EV1
        if (command == card::kIncrementCounter && size == 6) {
            return IncrementCounter(frame[1], frame.subspan<2, 3>());
        }
        if (command == card::kCheckTearing && size == 2) {
            return frame[1] < 3 ? CardReply::Bytes({kNoTearing}) : CardReply::Refuse(kNakInvalidArgument);
        }
        // The 21 bytes of the frame are not inspected; the answer is byte 1 of the ACCESS page,
        // which the constructor sets to 05 for the EV1.
        if (command == card::kVcsl && size == 21) {
            return CardReply::Bytes({pages_[static_cast<size_t>(layout_.configPage + 1)][1]});
        }
    }
    return CardReply::Quiet();
}

}  // namespace sim
