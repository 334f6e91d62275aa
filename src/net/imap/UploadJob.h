// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "output/Destination.h"
#include "output/OutgoingMessage.h"

namespace qb::imap {

// One submitted message on its way to the server.
struct UploadJob {
    OutgoingMessage message;
    std::string folder;     // its folder's name as the server has it
    std::size_t bytes = 0;  // counted in flight until done
    // Under the board's mutex:
    bool done = false;
    Delivery delivery;
};

// Where the connections post the outcomes and the run waits for them.
struct OutcomeBoard {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t bytesInFlight = 0;

    // The job's outcome; its bytes are let go.
    void Complete(UploadJob& job, Delivery delivery) {
        {
            const std::lock_guard lock(mutex);
            job.delivery = std::move(delivery);
            job.done = true;
            job.message.text = MessageBytes();
            bytesInFlight -= job.bytes;
        }
        changed.notify_all();
    }
};

}  // namespace qb::imap
