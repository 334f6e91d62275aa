// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assistant/DestinationChoice.h"
#include "assistant/PlainWords.h"
#include "job/RunReport.h"

namespace qb {

// How a run of the assistant ended, in the words of its last step.
struct RunOutcome {
    enum class Ending { Done, Stopped, Failed };
    Ending ending = Ending::Done;
    std::string heading;  // "Done", "Stopped", "Something went wrong"
    // "<written> of <total> messages ..." and, when they were checked, how
    // many were verified.
    std::string result;
    std::optional<PlainFailure> failure;  // what ended the run, when an error did
    std::string hint;                     // where to find the mail (Thunderbird), or ""
};

// The outcome of the one store's run in `report`. `failures` are the errors
// that ended it, as the view received them; `storeMessages` counts the
// store's messages, for a run stopped before it began.
RunOutcome OutcomeOf(const RunReport& report, const std::vector<std::string>& failures,
                     const DestinationChoice& choice, std::int32_t storeMessages);

}  // namespace qb
