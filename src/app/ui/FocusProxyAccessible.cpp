// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FocusProxyAccessible.h"

#include <QApplication>

#include "ui/DirectoryEdit.h"

namespace qb {

FocusProxyAccessible::FocusProxyAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

QAccessible::State FocusProxyAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = false;
    state.focused = false;
    return state;
}

QAccessibleInterface* FocusProxyAccessible::focusChild() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !widget()->isAncestorOf(focus)) return nullptr;
    return QAccessible::queryAccessibleInterface(focus);
}

QAccessibleInterface* FocusProxyAccessible::Create(const QString&, QObject* object) {
    // Qt asks once for each class of the object's ancestry, the most derived
    // first, and keeps the first answer: an object of a class with an
    // interface of its own (a text box, a button) must not get this one.
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || widget->focusProxy() == nullptr) return nullptr;
    const QMetaObject* type = widget->metaObject();
    if (type != &DirectoryEdit::staticMetaObject && type != &QWidget::staticMetaObject) return nullptr;
    return new FocusProxyAccessible(widget);
}

void InstallFocusProxyAccessibility() { QAccessible::installFactory(&FocusProxyAccessible::Create); }

}  // namespace qb
