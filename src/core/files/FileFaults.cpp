// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileFaults.h"

namespace qb {

FileFaults& InjectedFileFaults() noexcept {
    static FileFaults faults;
    return faults;
}

}  // namespace qb
