// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/StoreMeasure.h"

#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "find/StoreSurvey.h"

namespace qb {

StoreSize MeasureStore(const std::string& storeDirectory) {
    FileSystem files;
    const StoreSurvey survey = SurveyStore(StoreLayout(storeDirectory), files);
    StoreSize size{static_cast<std::int32_t>(survey.mailboxes.size()), survey.Messages(), {}};
    for (const StoreSurvey::Mailbox& mailbox : survey.mailboxes) size.mailboxNames.push_back(mailbox.name);
    return size;
}

}  // namespace qb
