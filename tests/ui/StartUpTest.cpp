// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <iostream>

#include "UiTestSupport.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/DirectoryEdit.h"
#include "ui/FHoof.h"

namespace qb {
namespace {

// Checks the title and font set at start-up, and that closing the window ends the program with
// code 0, both when idle and during a run. The exit tests call RunMainWindow in a child process
// and, having no pointer to its window, find it among the top-level widgets from a zero timer.
// What the child writes to std::cerr is matched too, which proves the order of events.
TForm1* MainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TForm1*>(window)) return form;
    }
    return nullptr;
}

class StartUpTest : public test::UiTest {};

TEST_F(StartUpTest, SetsTheTitleAndTheFontTheLayoutIsMadeFor) {
    EXPECT_EQ(QApplication::applicationName(), "Quillbridge");
    EXPECT_TRUE(TheApplicationFlags().Initialised);
    const QFontInfo font(QApplication::font());
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_FALSE(font.fixedPitch());
    TForm1 form;
    // The label must take over the application's font.
    EXPECT_EQ(QFontInfo(form.Label1->font()).family(), font.family());
}

// The event loop runs in a child process, which ends as the program does.
TEST_F(StartUpTest, ClosingTheIdleWindowEndsTheProgramWithZero) {
    // The timer is queued before the loop starts and fires inside it, when the window exists.
    // std::exit then passes on the loop's own result.
    EXPECT_EXIT(
        {
            QApplication::setQuitOnLastWindowClosed(true);
            QTimer::singleShot(0, [] { MainWindow()->MenuItem3->trigger(); });
            const int code = RunMainWindow(*qApp);
            std::cerr << "loop ended" << std::endl;
            std::exit(code);
        },
        testing::ExitedWithCode(0), "loop ended\n$");
}

TEST_F(StartUpTest, ClosingDuringARunEndsTheProgramWhenTheRunHasEnded) {
    // The inner block ends before std::exit, which does not run the destructors of locals, so dir
    // is still destroyed properly.
    EXPECT_EXIT(
        {
            int code = 1;
            {
                test::TempDir dir;
                test::StoreBuilder(dir / "store")
                    .Container("{1}", "Inbox")
                    .Message("{1}", "a", "1")
                    .Message("{1}", "b", "2")
                    .Message("{1}", "c", "3")
                    .Build();
                test::MakeDirectory(dir / "out");
                QApplication::setQuitOnLastWindowClosed(true);
                QTimer::singleShot(0, [&dir] {
                    TForm1* form = MainWindow();
                    form->edtIncDir->setText(QString::fromStdString(dir / "store"));
                    form->edtOutputdir->setText(QString::fromStdString(dir / "out"));
                    // Queued before the click, this fires inside the run, so its line is written
                    // before "run ended at 3/3".
                    QTimer::singleShot(0, form, [form] {
                        form->close();
                        std::cerr << "closed in the run, still shown: " << form->isVisible() << std::endl;
                    });
                    QTest::mouseClick(form->Button1, Qt::LeftButton);
                    std::cerr << "run ended at " << form->lblHoev->text().toStdString() << std::endl;
                });
                code = RunMainWindow(*qApp);
            }
            std::cerr << "loop ended" << std::endl;
            std::exit(code);
        },
        testing::ExitedWithCode(0), "closed in the run, still shown: 1\nrun ended at 3/3\nloop ended\n$");
}

}  // namespace
}  // namespace qb
