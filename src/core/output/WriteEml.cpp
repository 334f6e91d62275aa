// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/WriteEml.h"

#include <optional>

#include "convert/EmbedAttachments.h"
#include "files/FileLayer.h"
#include "convert/LineBreaks.h"
#include "convert/LineList.h"
#include "files/PathNames.h"
#include "common/Error.h"

namespace qb {

void EmlWriter::EnsureFolder(const std::string& folder) {
    // A failed creation shows as the failure to create the file.
    if (!DirectoryExists(folder)) CreateDirectoryLevel(folder);
    knownFolder_ = folder;
}

std::string_view EmlWriter::Content(std::string_view messageText, std::string& made) const {
    // One pass over the text tells both whether it may hold a placeholder and
    // whether its line ends need a change.
    const TextSurvey survey = SurveyText(messageText, kPlaceholderMarker.front());
    if (!survey.holdsWatched || messageText.find(kPlaceholderMarker) == std::string_view::npos) {
        // Most messages already have CR LF line ends throughout: their bytes
        // are the file's content as they stand, and copying them would cost
        // as much as writing them.
        if (survey.crLfSize == messageText.size()) return messageText;
        made = WithCrLfLineEnds(messageText, survey.crLfSize);
        return made;
    }
    LineList lines(messageText);
    EmbedAttachments(lines, state_.IncDir);
    made = lines.JoinedWithCrLf();
    return made;
}

void EmlWriter::WriteEml(std::string_view messageText, std::int32_t messageNumber,
                         const std::string& mailboxName) {
    const std::string folder = state_.OutputDir + mailboxName;
    const bool folderWasKnown = folder == knownFolder_;
    if (!folderWasKnown) EnsureFolder(folder);
    std::string made;
    const std::string_view content = Content(messageText, made);

    const std::string path = folder + kDirectorySeparator + std::to_string(messageNumber) + ".eml";
    std::optional<OutputFile> file = OutputFile::Create(path);
    if (!file && folderWasKnown) {
        // The folder may have gone since it was last seen: look again once.
        EnsureFolder(folder);
        file = OutputFile::Create(path);
    }
    if (!file) throw Error("Unable to create file \"" + path + "\"");
    if (!content.empty()) file->WriteAll(content);
    file->Close();
}

}  // namespace qb
