// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "assistant/DestinationChoice.h"
#include "find/StoreFinder.h"

namespace qb {

// Why the folder named in the first step is no store to convert, for a
// person who may not know what a message store is: `kind` is Missing or
// NotAStore. An empty `folder` asks for one.
std::string NoStoreText(const std::string& folder, StoreSearch::Kind kind);

// Why a store cannot be read, from the error that measuring it raised.
std::string UnreadableStoreText(const std::string& error);

// An error that ended a run, in plain words: what happened and what to do
// next. Never the word "exception", which tells a person nothing.
struct PlainFailure {
    std::string what;
    std::string next;
};
PlainFailure PlainFailureOf(const std::string& error, DestinationKind kind);

}  // namespace qb
