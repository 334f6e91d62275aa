// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "assistant/Pickers.h"
#include "find/StorePlaces.h"
#include "job/ImapTarget.h"
#include "job/ThunderbirdProfiles.h"

namespace qb {

// What the assistant window works with besides what a person chooses in
// it; tests give their own places and pickers.
struct AssistantSettings {
    std::chrono::milliseconds pause{0};  // after each written message (--pause-ms)
    std::vector<SearchPlace> places;     // where the first step looks unasked
    // The Thunderbird profiles; nothing while there is no way into them.
    std::optional<std::vector<ThunderbirdProfile>> profiles;
    Pickers pickers;
};

// The settings of the program as a person starts it: the system's places,
// its Thunderbird profiles, the desktop's dialogs.
AssistantSettings SystemAssistantSettings(std::chrono::milliseconds pause);

// Where an upload started from the window takes its secrets: the password
// typed, and nothing from the environment or a terminal, so that only what
// the person typed is sent. The journal's place still comes from the
// environment (XDG_STATE_HOME, HOME, LOCALAPPDATA).
SecretSources WindowSecrets(std::string password);

}  // namespace qb
