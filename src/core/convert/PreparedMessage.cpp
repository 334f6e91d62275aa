// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/PreparedMessage.h"

#include "convert/EmbedAttachments.h"
#include "convert/LineBreaks.h"

namespace qb {

PreparedMessage::PreparedMessage(std::string_view text, const StoreLayout& store, FileSystem& files)
    : text_(text) {
    // One pass over the text tells both whether it may hold a placeholder and
    // whether its line ends need a change.
    const TextSurvey survey = SurveyText(text, kPlaceholderMarker.front());
    if (!survey.holdsWatched || text.find(kPlaceholderMarker) == std::string_view::npos) {
        // Most messages already have CR LF line ends throughout: their bytes
        // are the content as they stand, and copying them would cost as much
        // as writing them.
        if (survey.crLfSize == text.size()) return;
        made_ = ByteBuffer(survey.crLfSize);
        WriteWithCrLfLineEnds(text, made_.data());
    } else {
        attachments_ = EmbedAttachments(text, survey.crLfSize, store, files, made_);
    }
    changed_ = true;
}

}  // namespace qb
