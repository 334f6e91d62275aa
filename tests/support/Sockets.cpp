// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Sockets.h"

#ifdef _WIN32

namespace qb::test {

// No Unix sockets on Windows: UnopenableFile has the counterpart there.
bool MakeUnopenableFile(const std::string&) { return false; }

}  // namespace qb::test

#else

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qb::test {

bool MakeUnopenableFile(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);  // the socket file stays behind
    return made;
}

}  // namespace qb::test

#endif
