// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

#include "find/StoreFinder.h"
#include "find/StorePlaces.h"

namespace qb {

// The message stores in the places, each once (by its path with links
// followed), in the order of the places and, within one, of their paths.
// Looks without opening or creating anything, and never follows a link below
// a place: a folder copied from elsewhere may hold links that lead anywhere.
// `stopped`, when given, is asked before each folder; once it says yes the
// stores found so far are returned.
std::vector<FoundStore> FindStoresInPlaces(const std::vector<SearchPlace>& places,
                                           const std::function<bool()>& stopped = {});

}  // namespace qb
