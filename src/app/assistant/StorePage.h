// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "assistant/Pickers.h"
#include "assistant/StoreScan.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qb {

class NamedLabel;

// The first step, "Your IncrediMail mail": the stores found where they are
// usually copied to (the first one chosen), and the folder of the store to
// convert, which a person may type or pick. A folder typed is judged when
// the field loses the focus or Return is pressed; one that is no store shows
// why under "Store problem", and nothing is chosen until a store is.
class StorePage : public QWidget {
    Q_OBJECT

public:
    StorePage(std::vector<SearchPlace> places, Pickers pickers, QWidget* parent = nullptr);

    // The store chosen, readable; nothing while there is none, or while the
    // folder field holds a text not judged yet.
    std::optional<JudgedStore> Chosen() const;
    // Whether the search of the places has ended.
    bool Searched() const noexcept { return searched_; }

    QListWidget* storeList() const { return stores_; }
    QLineEdit* folderField() const { return folder_; }
    QPushButton* chooseButton() const { return choose_; }
    NamedLabel* problemLabel() const { return problem_; }

signals:
    // Chosen() may have changed.
    void choiceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlacesSearched(const std::vector<JudgedStore>& stores);
    void FolderJudged(int ticket, const FolderJudgement& judgement);
    void SelectionChanged();
    void FolderEdited();
    void JudgeFolder();
    void ChooseFolder();
    // Adds the stores not listed yet; returns the row of the first given.
    int AddStores(const std::vector<JudgedStore>& stores);
    void ShowChoice(const std::optional<JudgedStore>& store, const std::string& problem);

    const Pickers pickers_;
    StoreScan scan_;
    QLabel* searching_;
    QListWidget* stores_;
    QLineEdit* folder_;
    QPushButton* choose_;
    NamedLabel* problem_;

    std::vector<JudgedStore> listed_;  // the list's items, in their order
    std::optional<JudgedStore> chosen_;
    // The folder field's text that chosen_ or the problem is for. The store's
    // path is kept as found, so that a name that is no UTF-8 keeps its bytes.
    QString judgedText_;
    int ticket_ = 0;  // of the latest judgement asked for
    bool searched_ = false;
};

}  // namespace qb
