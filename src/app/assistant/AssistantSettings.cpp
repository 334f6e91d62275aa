// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/AssistantSettings.h"

#include <cstring>
#include <memory>

#include "files/FileLayer.h"
#include "job/ThunderbirdChoice.h"

namespace qb {

// Gathers from the system what the assistant works with, and cuts an upload's secrets down to the
// typed password. The profile Thunderbird opens is moved to the front here, so the first entry of
// the list can serve as the default.
std::vector<ThunderbirdProfile> ProfilesToOffer(const ThunderbirdProfiles& found) {
    std::vector<ThunderbirdProfile> offered;
    if (found.chosen) offered.push_back(*found.chosen);
    for (const ThunderbirdProfile& profile : found.profiles) {
        // The chosen one is already in front; comparing directories keeps it from being listed
        // twice.
        if (!found.chosen || profile.directory != found.chosen->directory) offered.push_back(profile);
    }
    return offered;
}

AssistantSettings SystemAssistantSettings(std::chrono::milliseconds pause) {
    AssistantSettings settings;
    settings.pause = pause;
    settings.places = SearchPlaces(SystemPlaceSources());
    settings.profiles = ProfilesToOffer(SystemThunderbirdProfiles());
    settings.pickers = DesktopPickers();
    return settings;
}

SecretSources WindowSecrets(std::string password) {
    SecretSources sources;
    // Shared, so that copies of the callback read one string.
    auto typed = std::make_shared<const std::string>(std::move(password));
    sources.typed = [typed]() -> std::optional<std::string> {
        if (typed->empty()) return std::nullopt;
        return *typed;
    };
    sources.environment = [](const char* name) -> std::optional<std::string> {
        if (std::strcmp(name, "QUILLBRIDGE_IMAP_PASSWORD") == 0 ||
            std::strcmp(name, "QUILLBRIDGE_IMAP_OAUTH2_TOKEN") == 0) {
            return std::nullopt;
        }
        return EnvironmentValue(name);
    };
    // With no password typed the answer is nothing, and no prompt is shown.
    sources.askHidden = [](const std::string&) { return std::nullopt; };
    return sources;
}

}  // namespace qb
