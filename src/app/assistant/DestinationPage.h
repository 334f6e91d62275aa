// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "assistant/DestinationChoice.h"
#include "assistant/Pickers.h"
#include "find/ThunderbirdProfiles.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qb {

class NamedLabel;

// The second step, "Where should your mail go?": one of the kinds of
// destination, as radio buttons (one Tab stop, the arrow keys move within),
// the fields of the kind chosen, and whether every message is verified
// afterwards. Thunderbird is offered only when there is a way to write into
// a profile (`profiles` given), and chosen at first when a profile was
// found; else a folder of files is.
class DestinationPage : public QWidget {
    Q_OBJECT

public:
    DestinationPage(std::optional<std::vector<ThunderbirdProfile>> profiles, Pickers pickers,
                    QWidget* parent = nullptr);

    DestinationChoice Choice() const;
    bool PasswordGiven() const;
    // The password typed, which the run takes; the field is emptied, so that
    // the window keeps it no longer than the run needs it.
    std::string TakePassword();
    // Shows what keeps the choice from being carried out; empty hides it.
    void ShowProblem(const QString& text);
    // The control that has the focus when the step is shown.
    QWidget* FirstControl() const;

    QRadioButton* kindButton(DestinationKind kind) const;
    QComboBox* profileBox() const { return profiles_; }
    QComboBox* formatBox() const { return format_; }
    QLineEdit* serverField() const { return server_; }
    QLineEdit* portField() const { return port_; }
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* prefixField() const { return prefix_; }
    QLineEdit* caFileField() const { return caFile_; }
    QLineEdit* folderField() const { return folder_; }
    QPushButton* chooseButton() const { return choose_; }
    QLabel* gmailHelp() const { return gmailHelp_; }
    QPushButton* appPasswordLink() const { return appPasswordLink_; }
    QCheckBox* verifyBox() const { return verify_; }
    NamedLabel* problemLabel() const { return problem_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeThunderbirdPanel(const std::vector<ThunderbirdProfile>& profiles);
    QWidget* MakeAccountPanel();
    QWidget* MakeFilesPanel();
    void KindChosen();
    void ChooseFolder();
    // The arrow keys move the choice within the radio buttons.
    bool MoveChoice(QRadioButton* from, int step);

    const Pickers pickers_;
    std::vector<ThunderbirdProfile> profileList_;
    QButtonGroup* kinds_;
    std::vector<QRadioButton*> kindButtons_;  // in the order DestinationKind lists them
    QWidget* thunderbirdPanel_ = nullptr;
    QWidget* accountPanel_ = nullptr;
    QWidget* filesPanel_ = nullptr;
    QComboBox* profiles_ = nullptr;
    QLabel* gmailHelp_ = nullptr;
    QPushButton* appPasswordLink_ = nullptr;  // opens Google's help page
    QLineEdit* server_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QLineEdit* caFile_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* choose_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    QComboBox* format_ = nullptr;
    QLabel* appleMailNote_ = nullptr;
    QLabel* folderNote_ = nullptr;
    QCheckBox* verify_ = nullptr;
    NamedLabel* problem_ = nullptr;
    QString otherServer_;  // what was typed as the other account's server, while Gmail is chosen
};

}  // namespace qb
