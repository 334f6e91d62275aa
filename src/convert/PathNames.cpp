#include "convert/PathNames.h"

namespace qb {

std::string WithTrailingSeparator(std::string text) {
    if (text.empty() || text.back() != kDirectorySeparator) text += kDirectorySeparator;
    return text;
}

bool IsSafePathComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both separators count on every platform: the names come from Windows,
    // where "\" separates, and the program may run where "/" does.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace qb
