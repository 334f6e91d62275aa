// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "assistant/Pickers.h"
#include "find/StorePlaces.h"
#include "find/ThunderbirdProfiles.h"
#include "job/ImapTarget.h"

namespace qb {

// What the assistant window works with besides what a person chooses in
// it; tests give their own places and pickers.
struct AssistantSettings {
    std::chrono::milliseconds pause{0};  // after each written message (--pause-ms)
    std::vector<SearchPlace> places;     // where the first step looks unasked
    // The Thunderbird profiles, the one Thunderbird opens first; nothing
    // offers no Thunderbird at all.
    std::optional<std::vector<ThunderbirdProfile>> profiles;
    Pickers pickers;
};

// The settings of the program as a person starts it: the system's places,
// its Thunderbird profiles, the desktop's dialogs.
AssistantSettings SystemAssistantSettings(std::chrono::milliseconds pause);

// The profiles a person may choose from: the one Thunderbird opens first,
// then the others in the order found.
std::vector<ThunderbirdProfile> ProfilesToOffer(const ThunderbirdProfiles& found);

// Where an upload started from the window takes its secrets: the password
// typed, and nothing from the environment or a terminal, so that only what
// the person typed is sent. The journal's place still comes from the
// environment (XDG_STATE_HOME, HOME, LOCALAPPDATA).
SecretSources WindowSecrets(std::string password);

}  // namespace qb
