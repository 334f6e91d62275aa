// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <string>

#include "run/RunState.h"
#include "run/RunView.h"
#include "store/StoreComponents.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace qb {

class DirectoryEdit;
class ErrorList;
class MarqueeProgressBar;
class PictureButton;

// The main window: two directory fields, Convert and Stop, what the run
// reports, the error list, Donate and the File and Help menus. It realises
// the run's RunView with its controls, and owns the store's database
// components and the run's state for the whole life of the program.
//
// Every handler is connected through the guard (Guard.h): an error that
// escapes one, such as a database error that ends a run, goes to the
// unhandled-error box and the window stays as the handler left it.
class TForm1 : public QMainWindow, public RunView {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 628;
    static constexpr int kContentHeight = 440;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // RunView
    void ShowVersion(const std::string& text) override;
    void ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) override;
    void ShowMailbox(const std::string& name) override;
    void ShowSubject(const std::string& text) override;
    void AddErrorLine(const std::string& text) override;
    void ShowErrorNotice(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void PumpEvents() override;

    // Handlers. Button1Click runs a whole conversion and returns when it has
    // ended; pressed during a run, it does nothing.
    void Button1Click();
    void btnStopClick();
    void btnDonateClick();
    void MenuItem1Click();
    void MenuItem3Click();
    void MenuItem4Click();
    void MenuItem5Click();

    // The controls, created with the window and owned by it.
    PictureButton* btnDonate;
    QPushButton* Button1;
    QPushButton* btnStop;
    QLineEdit* edtMsgBusy;
    QLineEdit* edtMailbox;
    QLineEdit* edtDBver;
    DirectoryEdit* edtIncDir;
    DirectoryEdit* edtOutputdir;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* lblHoev;
    QMenuBar* MainMenu1;
    ErrorList* Memo1;
    QMenu* MenuItem1;
    QMenu* MenuItem2;
    QAction* MenuItem3;
    QAction* MenuItem4;
    QAction* MenuItem5;
    MarqueeProgressBar* prgB;
    // sqlIncrMDB with SQLTransaction1, qryContainers, qryHeaders, qryCommonData.
    StoreComponents Store;
    // IncDir, OutputDir and StopRequested.
    RunState State;

protected:
    // Closing asks the program to end. During a run the window stays and
    // keeps handling events; it closes when the run has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls(QWidget* content);
    void CreateMenu();
    void SetTabOrder();
    void ConnectHandlers();
    void CloseIfAsked();

    bool closeAsked_ = false;
};

}  // namespace qb
