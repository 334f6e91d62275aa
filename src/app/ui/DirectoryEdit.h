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
class DirectoryEdit : public QWidget {
public:
    static constexpr int kBrowseButtonWidth = 23;

    explicit DirectoryEdit(QWidget* parent);

    QString text() const;
    void setText(const QString& text);
    // The hint, shown over the text part only.
    void setHint(const QString& hint);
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
