// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "imap/DovecotServer.h"

namespace qb::test {

// A misbehaving IMAP server of the test's own (tests/imap/imap-fault-proxy):
// TLS on 127.0.0.1 with the Dovecot's certificate, in front of the Dovecot,
// passing everything through but for its one fault, so that the Dovecot
// keeps the truth of what was stored. Stopped with the object.
class FaultProxy {
public:
    // `fault` and its argument as the script takes them ("stall", "APPEND");
    // `connections`: the first so many connections have the fault, 0: all;
    // `only` (when not 0): the connection of that number alone.
    FaultProxy(const DovecotServer& server, const std::vector<std::string>& fault, int connections = 0,
               int only = 0);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int Port() const { return port_; }
    // What the script logged (each message sent over an APPENDLIMIT).
    std::string Log() const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// The peak memory of this process (VmHWM) since the last ResetPeakMemory,
// in MiB.
long PeakMemoryMiB();
void ResetPeakMemory();

// Whether the build's memory is its own: a sanitizer's shadow memory
// multiplies it.
constexpr bool kMemoryMeasurable =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

}  // namespace qb::test
