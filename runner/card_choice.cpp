// SPDX-License-Identifier: Apache-2.0
#include "runner/card_choice.h"

#include <cstdlib>

#include "card/card_kinds.h"
#include "sim/model/sim_config.h"

namespace runner {

bool ChooseSimulatorCard(const char* simCard, const std::string& virtualCard, const std::vector<NamedCard>& named,
                         CardChoice& choice, std::string& error) {
    choice = {};
    if (simCard != nullptr && *simCard != '\0') return true;
    if (!virtualCard.empty()) {
        const card::CardKindEntry* kind = card::FindCardKind(virtualCard);
        choice = {kind != nullptr ? std::string(kind->name) : virtualCard, "--virtual"};
        return true;
    }
    for (const NamedCard& script : named) {
        if (script.header.card.empty()) continue;
        const std::string where = script.script + ":" + std::to_string(script.header.line);
        const card::CardKindEntry* kind = card::FindCardKind(script.header.card);
        if (kind == nullptr) {
            error = where + ": unknown card '" + script.header.card + "' (choose " + card::CardKindChoices() + ")";
            return false;
        }
        if (choice.card.empty()) {
            choice = {std::string(kind->name), where};
        } else if (choice.card != kind->name) {
            error = where + ": the card '" + std::string(kind->name) + "' differs from '" + choice.card + "' named at " +
                    choice.source + "; the scripts run on one card (set " + sim::kCardVariable + " to choose it)";
            return false;
        }
    }
    return true;
}

void GiveSimulatorCard(const CardChoice& choice) {
    if (!choice.card.empty()) setenv(sim::kCardVariable, choice.card.c_str(), 1);
}

}  // namespace runner
