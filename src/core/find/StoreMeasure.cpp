// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/StoreMeasure.h"

#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "find/StoreSurvey.h"

namespace qb {

StoreSize MeasureStore(const std::string& storeDirectory) {
    FileSystem files;
    const StoreSurvey survey = SurveyStore(StoreLayout(storeDirectory), files);
    return {static_cast<std::int32_t>(survey.mailboxes.size()), survey.Messages()};
}

}  // namespace qb
