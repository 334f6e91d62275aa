// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <exception>

#include "common/ErrorText.h"
#include "ui/UnhandledError.h"

namespace qb {

// Runs one of the program's handlers so that no error leaves it. Debian's
// QtGui and QtWidgets are built without exception cleanups: an error that
// unwound through their frames would skip their destructors. So every
// handler that Qt calls is wrapped here, and what escapes it goes to the
// unhandled-error box; the delivery then ends as if the handler had returned.
template <typename Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        ShowUnhandledError(ErrorText(std::current_exception()));
    }
}

// Connects `signal` of `sender` to the handler method `handler` of
// `receiver`, guarded. The signal's arguments are not passed on.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Receiver::*handler)()) {
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { Guarded([&] { (receiver->*handler)(); }); });
}

}  // namespace qb
