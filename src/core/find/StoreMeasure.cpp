// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/StoreMeasure.h"

#include <set>

#include "files/StoreLayout.h"
#include "store/StoreComponents.h"

namespace qb {

StoreSize MeasureStore(const std::string& storeDirectory) {
    StoreComponents store;
    // Read-only: a look at a store before it is chosen changes nothing in it,
    // not even a hot journal left behind by IncrediMail.
    store.sqlIncrMDB.Connect(StoreLayout(storeDirectory).DatabasePath(), StoreConnection::Access::ReadOnly);
    StoreQuery& headers = store.qryHeaders;
    headers.Open();
    StoreSize size;
    std::set<std::string> mailboxes;
    std::string containerId;
    std::string mailbox;
    bool first = true;
    for (; !headers.PastLast(); headers.Next()) {
        // The rows come by container: one look-up for each.
        const std::string id = headers.ReadText("ContainerID");
        if (first || id != containerId) {
            containerId = id;
            store.qryContainers.Close();
            store.qryContainers.SetParamText("C_ID", id);
            store.qryContainers.Open();
            mailbox = store.qryContainers.ReadText("FileName");
            store.qryContainers.Close();
            first = false;
        }
        if (mailbox.empty()) continue;
        ++size.messages;
        mailboxes.insert(mailbox);
    }
    size.mailboxes = static_cast<std::int32_t>(mailboxes.size());
    store.sqlIncrMDB.Disconnect();
    return size;
}

}  // namespace qb
