// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OpenedAddresses.h"

#include <QDesktopServices>

namespace qb::test {
namespace {

// Catches addresses of these schemes on their way through QDesktopServices and lists them in
// encoded form; constructor and destructor walk the same array, so each handler set is also unset.
constexpr const char* kSchemes[] = {"http", "https", "file"};

}  // namespace

OpenedAddresses::OpenedAddresses() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
}

OpenedAddresses::~OpenedAddresses() {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
}

void OpenedAddresses::open(const QUrl& url) { addresses << QString::fromUtf8(url.toEncoded()); }

}  // namespace qb::test
