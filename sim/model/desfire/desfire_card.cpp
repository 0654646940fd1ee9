#include "sim/model/desfire/desfire_card.h"

#include "reader/reader_status.h"

namespace sim {

DesfireCard::DesfireCard(CardIdentity identity, desfire::Storage storage, uint32_t seed)
    : Card(identity), app_(storage, identity.uid, seed) {}

ReaderStatus DesfireCard::ReadBlock(int32_t, std::array<uint8_t, 16>&) { return BRISKOLT_NOT_SUPPORTED; }
ReaderStatus DesfireCard::WriteBlock(int32_t, std::span<const uint8_t, 16>, int32_t) { return BRISKOLT_NOT_SUPPORTED; }

}  // namespace sim
