// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdMessage.h"

namespace qb {

std::string ThunderbirdCopy(std::string_view prepared) {
    std::string copy;
    copy.reserve(kThunderbirdReadStatus.size() + prepared.size());
    return copy.append(kThunderbirdReadStatus).append(prepared);
}

}  // namespace qb
