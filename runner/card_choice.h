// SPDX-License-Identifier: Apache-2.0
// Which card the simulator holds for a run. The simulator takes its card
// from BRISKOLT_SIM_CARD when it is first called; a session saved from the
// console names the card it was recorded on in its header (# card: KIND).
// The user's choice wins: BRISKOLT_SIM_CARD when set and not empty, then
// --virtual CARD (the virtual reader's card is the session's card); only
// then the card the scripts name; else the simulator's default.
#pragma once

#include <string>
#include <vector>

#include "session_script/session_header.h"

namespace runner {

// A script's header card, with the script's name for messages.
struct NamedCard {
    std::string script;
    script::HeaderCard header;
};

struct CardChoice {
    std::string card;    // empty: the simulator chooses (the user's variable, or its default)
    std::string source;  // where card comes from: "--virtual", or "script:line"
};

// simCard is BRISKOLT_SIM_CARD (null when unset), virtualCard --virtual's
// value (empty when not given). False with error when a header's card is
// not a kind of the registry (the message lists them) or two scripts name
// different cards.
bool ChooseSimulatorCard(const char* simCard, const std::string& virtualCard, const std::vector<NamedCard>& named,
                         CardChoice& choice, std::string& error);

// Sets BRISKOLT_SIM_CARD to the chosen card, before any library is loaded
// (and before a child process is made, which inherits it).
void GiveSimulatorCard(const CardChoice& choice);

}  // namespace runner
