// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DirectoryEdit.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include "ui/Guard.h"

namespace qb {

// Joins a text field and a browse button into one widget that behaves like a single field: focus
// given to it goes to the text field, and the button's click runs Browse, which puts the picked
// folder into the field. No layout is involved, so resizeEvent places both children.
DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), button_(new QToolButton(this)) {
    // The button is the field's sibling, not its child: a child would show
    // the field's hint.
    button_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    button_->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(field_->focusPolicy());
    setFocusProxy(field_);
    ConnectGuarded(button_, &QToolButton::clicked, this, &DirectoryEdit::Browse);
}

QString DirectoryEdit::text() const { return field_->text(); }

void DirectoryEdit::setText(const QString& text) { field_->setText(text); }

void DirectoryEdit::setHint(const QString& hint) { field_->setToolTip(hint); }

void DirectoryEdit::setAccessibleNames(const QString& fieldName, const QString& browseName) {
    field_->setAccessibleName(fieldName);
    button_->setAccessibleName(browseName);
}

void DirectoryEdit::setFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }

void DirectoryEdit::resizeEvent(QResizeEvent* event) {
    const QSize size = event->size();
    // At a width of 304 the field gets 281 pixels and the button the 23 from x = 281.
    field_->setGeometry(0, 0, size.width() - kBrowseButtonWidth, size.height());
    button_->setGeometry(size.width() - kBrowseButtonWidth, 0, kBrowseButtonWidth, size.height());
}

void DirectoryEdit::Browse() {
    // A picker that returns nothing leaves the text as it was.
    if (const std::optional<QString> chosen = picker_(window(), PickerStartFolder(text()))) setText(*chosen);
}

}  // namespace qb
