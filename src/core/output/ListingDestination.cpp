// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ListingDestination.h"

#include "convert/EmbedAttachments.h"

namespace qb {

// Surveys each message within Submit and queues its outcome, so that deliveries come out in the
// order of Submit.
ListingDestination::ListingDestination(StoreLayout store, FileSystem& files)
    : store_(std::move(store)), files_(files) {}

void ListingDestination::Submit(OutgoingMessage message) {
    Delivery delivery;
    const std::string_view text = message.text.view();
    // A text without the marker skips the survey, but its default Delivery is still queued: each
    // Submit yields one outcome.
    if (text.find(kPlaceholderMarker) != std::string_view::npos) {
        const EmbeddedAttachments found = SurveyAttachments(text, store_, files_);
        delivery.placeholderLines = found.placeholderLines;
        delivery.missingAttachments = found.missing;
    }
    completed_.push_back(std::move(delivery));
}

// The wait flag has no effect, since Submit has already completed what it queued.
std::optional<Delivery> ListingDestination::TakeCompleted(bool) {
    if (completed_.empty()) return std::nullopt;
    Delivery delivery = std::move(completed_.front());
    completed_.pop_front();
    return delivery;
}

}  // namespace qb
