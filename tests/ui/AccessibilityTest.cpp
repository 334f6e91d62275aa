// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers see of the windows, read through Qt's accessibility
// interfaces, which AT-SPI (Linux) and UI Automation (Windows) pass on.
// tests/ui/atspi-check reads the same through AT-SPI itself.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/DirectoryEdit.h"
#include "ui/FHoof.h"
#include "ui/fabout.h"

namespace qb {
namespace {

QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QString Name(QAccessibleInterface* object) { return object->text(QAccessible::Name); }

// `top` and everything below it, in the order of the accessibility tree.
void Walk(QAccessibleInterface* top, const std::function<void(QAccessibleInterface*)>& visit) {
    visit(top);
    for (int i = 0; i < top->childCount(); ++i) {
        if (QAccessibleInterface* child = top->child(i)) Walk(child, visit);
    }
}

// Where a screen reader finds the focus: down the window's focus children.
QAccessibleInterface* FocusOf(QWidget& window) {
    QAccessibleInterface* focus = Accessible(&window);
    while (QAccessibleInterface* child = focus->focusChild()) {
        if (child == focus) break;
        focus = child;
    }
    return focus;
}

std::vector<QAccessibleInterface*> FocusedObjects(QWidget& window) {
    std::vector<QAccessibleInterface*> focused;
    Walk(Accessible(&window), [&](QAccessibleInterface* object) {
        if (object->state().focused) focused.push_back(object);
    });
    return focused;
}

// Controls that a user works or reads; containers and windows take their
// names from elsewhere or need none.
bool IsControl(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Client:
        case QAccessible::Grouping:
        case QAccessible::Window:
        case QAccessible::Dialog:
        case QAccessible::MenuBar:
        case QAccessible::PopupMenu:
        case QAccessible::ScrollBar:
            return false;
        default:
            return true;
    }
}

void ExpectEveryShownControlNamed(QWidget& window) {
    Walk(Accessible(&window), [](QAccessibleInterface* object) {
        if (object->state().invisible || !IsControl(object->role())) return;
        EXPECT_FALSE(Name(object).isEmpty())
            << "role " << object->role() << ", object " << object->object()->objectName().toStdString()
            << " of class " << object->object()->metaObject()->className();
    });
}

class AccessibilityTest : public test::UiTest {
protected:
    TForm1 form;

    void SetUp() override {
        UiTest::SetUp();
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

TEST_F(AccessibilityTest, FocusIsOnTheNamedControlItselfAtEveryTab) {
    form.edtIncDir->setFocus();
    const QString names[] = {
        "Incredimail Message Store Dir", "Convert", "Output Directory", "Errors", "Stop", "Please Donate",
        "Incredimail Message Store Dir"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QAccessibleInterface* focus = FocusOf(form);
        EXPECT_EQ(focus, Accessible(QApplication::focusWidget()));
        EXPECT_EQ(Name(focus), name);
        EXPECT_TRUE(focus->state().focusable);
        // A screen reader that looks for the focused state must find the
        // control alone, not a container around it.
        EXPECT_EQ(FocusedObjects(form), std::vector<QAccessibleInterface*>{focus});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(AccessibilityTest, DirectoryFieldsAreTheirLabelledTextAndANamedBrowseButton) {
    const struct {
        DirectoryEdit* field;
        const char* label;
        const char* browse;
    } cases[] = {
        {form.edtIncDir, "Incredimail Message Store Dir", "Browse for the store folder"},
        {form.edtOutputdir, "Output Directory", "Browse for the output folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QAccessibleInterface* container = Accessible(c.field);
        EXPECT_FALSE(container->state().focusable);
        EXPECT_EQ(container->childCount(), 2);
        QAccessibleInterface* text = Accessible(c.field->textField());
        EXPECT_EQ(text->role(), QAccessible::EditableText);
        EXPECT_EQ(Name(text), c.label);
        EXPECT_TRUE(text->state().focusable);
        QAccessibleInterface* browse = Accessible(c.field->browseButton());
        EXPECT_EQ(browse->role(), QAccessible::Button);
        EXPECT_EQ(Name(browse), c.browse);

        c.field->setFocus();
        EXPECT_FALSE(container->state().focused);
        EXPECT_TRUE(text->state().focused);
        EXPECT_EQ(container->focusChild(), text);
    }
}

TEST_F(AccessibilityTest, EveryControlOfBothWindowsHasAName) {
    {
        SCOPED_TRACE("main window");
        ExpectEveryShownControlNamed(form);
    }
    TfrmAbout about(&form);
    about.show();
    SCOPED_TRACE("About window");
    ExpectEveryShownControlNamed(about);
}

}  // namespace
}  // namespace qb
