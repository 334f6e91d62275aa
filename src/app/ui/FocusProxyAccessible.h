// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

class QObject;
class QString;

namespace qb {

// What screen readers see of a widget that hands its focus to another (its
// focus proxy): the directory fields (DirectoryEdit), which hand it to their
// text field, and the viewports of the text boxes, which hand it to the box.
// Qt reports such a widget as focusable, and as focused whenever its proxy
// is, so that a screen reader announced an unnamed container where the text
// field has the focus. Here it is neither; the proxy alone is.
class FocusProxyAccessible : public QAccessibleWidget {
public:
    explicit FocusProxyAccessible(QWidget* widget);

    QAccessible::State state() const override;
    // The focused widget when it lies inside this one, else none.
    QAccessibleInterface* focusChild() const override;

    // The factory that QAccessible::installFactory takes: an interface for
    // a directory field and for a plain QWidget with a focus proxy, nothing
    // for other objects, which keep the interfaces of their classes.
    static QAccessibleInterface* Create(const QString& className, QObject* object);
};

// Installs the factory; once, before the first window is made.
void InstallFocusProxyAccessibility();

}  // namespace qb
