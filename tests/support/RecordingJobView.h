// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "job/JobView.h"
#include "support/RecordingView.h"

namespace qb::test {

// A JobView that records every call as RecordingView does, the job's own
// as "ShowFailure TEXT", "ShowRefusal TEXT" and "ShowNote TEXT".
class RecordingJobView : public JobView {
public:
    // Holds the whole record: a test reads the job's own calls here too, in `calls`.
    RecordingView run;

    // The class derives from JobView alone, so calls that RecordingView also knows are passed on
    // by hand and recorded in its format.
    void ShowVersion(const std::string& text) override { run.ShowVersion(text); }
    void ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) override {
        run.ShowProgress(done, total, counterText);
    }
    void ShowMailbox(const std::string& name) override { run.ShowMailbox(name); }
    void ShowSubject(const std::string& text) override { run.ShowSubject(text); }
    void AddErrorLine(const std::string& text) override { run.AddErrorLine(text); }
    void ShowErrorNotice(const std::string& text) override { run.ShowErrorNotice(text); }
    void ShowNotice(const std::string& text) override { run.ShowNotice(text); }
    void PumpEvents() override { run.PumpEvents(); }
    // The three job calls are not passed on but written straight into the list, as name, space and
    // text: ShowNote("done") adds "ShowNote done", and an empty text leaves the space at the end.
    void ShowFailure(const std::string& text) override { run.calls.push_back("ShowFailure " + text); }
    void ShowRefusal(const std::string& text) override { run.calls.push_back("ShowRefusal " + text); }
    void ShowNote(const std::string& text) override { run.calls.push_back("ShowNote " + text); }
};

}  // namespace qb::test
