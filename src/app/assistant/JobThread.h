// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assistant/WindowJobView.h"
#include "files/FileSystem.h"
#include "job/ConversionJob.h"
#include "run/RunState.h"

namespace qb {

// A conversion job run on a thread of its own, so that the window answers
// while it goes. progressed and finished come on the window's thread. The
// job's results are read after finished, when the thread has ended.
class JobThread : public QObject {
    Q_OBJECT

public:
    JobThread(JobRequest request, SecretSources secrets, QObject* parent = nullptr);
    // Asks the run to stop and waits for it, when it is still going.
    ~JobThread() override;

    void Start();
    // The run ends after the messages being written; what was written stays.
    void RequestStop() noexcept { view_.RequestStop(); }
    bool StopRequested() const noexcept { return view_.StopRequested(); }
    bool Running() const noexcept { return thread_.joinable(); }

    // After finished.
    ConversionJob& Job() noexcept { return job_; }
    std::vector<std::string> Failures() const { return view_.Failures(); }
    std::vector<std::string> ErrorLines() const { return view_.ErrorLines(); }

signals:
    void progressed(const RunProgress& progress);
    void finished();

private:
    void Ended();

    RunState state_;
    FileSystem files_;
    WindowJobView view_;
    ConversionJob job_;
    std::thread thread_;
};

}  // namespace qb
