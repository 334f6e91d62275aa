// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/JobThread.h"

#include "common/ErrorText.h"

namespace qb {

JobThread::JobThread(JobRequest request, SecretSources secrets, QObject* parent)
    : QObject(parent),
      view_(state_, this, [this](const RunProgress& progress) { emit progressed(progress); }),
      job_(std::move(request), view_, state_, files_, std::move(secrets)) {}

JobThread::~JobThread() {
    if (!thread_.joinable()) return;
    view_.RequestStop();
    thread_.join();
}

void JobThread::Start() {
    thread_ = std::thread([this] {
        // The job keeps what ends a store's run; anything else that leaves
        // it is the run's end all the same, never the program's.
        if (const auto failure = ErrorTextOf([this] { job_.Run([this] { return view_.StopRequested(); }); }))
            view_.ShowFailure(*failure);
        QMetaObject::invokeMethod(
            this, [this] { Ended(); }, Qt::QueuedConnection);
    });
}

void JobThread::Ended() {
    // The thread has nothing left to do but return.
    if (thread_.joinable()) thread_.join();
    emit finished();
}

}  // namespace qb
