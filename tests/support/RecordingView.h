// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/RunView.h"

namespace qb::test {

// A RunView that records every call with its arguments, in order, as
// "ShowProgress 1 3 1/3". PumpEvents runs `onPumpEvents` when it is set.
class RecordingView : public RunView {
public:
    std::vector<std::string> calls;
    std::function<void()> onPumpEvents;

    void ShowVersion(const std::string& text) override { calls.push_back("ShowVersion " + text); }
    void ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) override {
        calls.push_back("ShowProgress " + std::to_string(done) + " " + std::to_string(total) + " " +
                        counterText);
    }
    void ShowMailbox(const std::string& name) override { calls.push_back("ShowMailbox " + name); }
    void ShowSubject(const std::string& text) override { calls.push_back("ShowSubject " + text); }
    void AddErrorLine(const std::string& text) override { calls.push_back("AddErrorLine " + text); }
    void ShowErrorNotice(const std::string& text) override { calls.push_back("ShowErrorNotice " + text); }
    void ShowNotice(const std::string& text) override { calls.push_back("ShowNotice " + text); }
    void PumpEvents() override {
        calls.push_back("PumpEvents");
        if (onPumpEvents) onPumpEvents();
    }

    // The calls whose text begins with `prefix`.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }
};

}  // namespace qb::test
