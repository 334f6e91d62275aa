// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/StoreConnection.h"
#include "store/StoreQuery.h"

namespace qb {

// The store database's connection with its transaction and the run's three
// queries with their fixed statement lines. The names are the ones that the
// error messages carry. Declared so that the queries go before the
// connection, and the connection before its transaction.
class StoreComponents {
public:
    StoreComponents();

    StoreTransaction SQLTransaction1;
    StoreConnection sqlIncrMDB;
    StoreQuery qryCommonData;  // the version query
    StoreQuery qryHeaders;     // every message, by ContainerID then MsgPos
    StoreQuery qryContainers;  // one container, by the parameter C_ID
};

}  // namespace qb
