/*
 * Holds the process's one set of file faults, made on first use.
 */
#include "convert/FileFaults.h"

namespace qb {

FileFaults& InjectedFileFaults() noexcept {
    static FileFaults faults;
    return faults;
}

}  // namespace qb
