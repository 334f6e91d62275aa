// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreComponents.h"

namespace qb {

// Ties three queries to one connection and that to its transaction; members are built in
// declaration order, so the connection exists when each query registers with it.
StoreComponents::StoreComponents()
    : sqlIncrMDB("sqlIncrMDB", SQLTransaction1),
      qryCommonData("qryCommonData", {"select * from CommonData", "where CommonField = 'Version'"},
                    sqlIncrMDB),
      qryHeaders("qryHeaders", {"select * from Headers", "order by ContainerID,MsgPos"}, sqlIncrMDB),
      qryContainers("qryContainers", {"select * from Containers", "where ContainerID = :C_ID"}, sqlIncrMDB) {}

}  // namespace qb
