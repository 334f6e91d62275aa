// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "run/RunView.h"

namespace qb {

struct StoreRun;
struct Verification;

// What a conversion job reports besides the reports of each store's run.
class JobView : public RunView {
public:
    // An error that ended a store's run, or kept it from starting, after the
    // run's own reports.
    virtual void ShowFailure(const std::string& text) = 0;
    // A store's run is over (completed, stopped or ended by an error).
    virtual void StoreEnded(const StoreRun&) {}
    // A store's destination was read back and compared with the store,
    // before StoreEnded.
    virtual void ShowVerification(const Verification&) {}
};

}  // namespace qb
