// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/FolderPicker.h"

class QLineEdit;
class QToolButton;

namespace qb {

// A directory field: a one-line text field with a browse button at its
// right, inside the field's width. The button opens the folder picker; it
// takes no focus, and the field's hint belongs to the text part alone.
// Screen readers see the text field and the button, each with its own name,
// and the text field as the one that has the focus (FocusProxyAccessible).
class DirectoryEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBrowseButtonWidth = 23;

    explicit DirectoryEdit(QWidget* parent);

    QString text() const;
    void setText(const QString& text);
    // The hint, shown over the text part only.
    void setHint(const QString& hint);
    // The names screen readers give the text field (the label's text) and
    // the browse button, which show no text of their own.
    void setAccessibleNames(const QString& fieldName, const QString& browseName);
    // Replaces the desktop's folder dialog (tests).
    void setFolderPicker(FolderPicker picker);

    QLineEdit* textField() const { return field_; }
    QToolButton* browseButton() const { return button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Browse();

    QLineEdit* field_;
    QToolButton* button_;
    FolderPicker picker_ = PickFolderWithDialog;
};

}  // namespace qb
