// The main window as the keyboard reaches it: the shortcuts of the menu items, keys typed into
// the project tree while a project opens, and the names screen readers give the tool bar.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "projects/ProjectTree.h"
#include "support/MainWindowFixture.h"

namespace calden {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr std::uint32_t kGerman = 1031;
constexpr std::uint32_t kFrench = 1036;

class KeyboardTest : public testing::Test, public test::MainWindowFixture {
protected:
    void SetUp() override {
        window = makeWindow();
        // Shortcuts reach only the active window.
        QApplication::setActiveWindow(window.get());
        tree()->setFocus();
        frame->calls.clear();
    }
    QTreeWidget* tree() const {
        return static_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
    }
    // Typed as the user types: into whatever has the focus.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QWidget* focus = window->focusWidget();
        ASSERT_NE(focus, nullptr) << "the window has lost its focus";
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
    void chooseLanguage(std::uint32_t lcid) const {
        for (QAction* item : window->mainMenu().languageMenu()->actions()) {
            if (item->data().toUInt() == lcid)
                item->trigger();
        }
    }

    std::unique_ptr<CCaldenDlg> window;
};

TEST_F(KeyboardTest, ShortcutsWorkWhereTheirMenuItemsDo) {
    test::selectItem(*window, kProjectItemBase + 0);
    tree()->setFocus();
    frame->calls.clear();

    type(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(setup.services.openDialogs.size(), 1u) << "Ctrl+O: File, Open";
    type(Qt::Key_P, Qt::ControlModifier);
    EXPECT_THAT(frame->calls, Contains(HasSubstr("ExecuteCommand(PrintEx"))) << "Ctrl+P: Print";
    type(Qt::Key_F1);
    EXPECT_EQ(setup.services.helpFiles.size(), 1u) << "F1: Help, Contents";

    // With the online dialog open, File, Open is greyed: so is its key.
    EXPECT_EQ(frame->sendNow("<Event name=\"ACTIVEX_OPENED\"><ActiveX tag=\"PT-101\"><Dialog "
                             "name=\"OnlineValues\" invokeId=\"3\"/></ActiveX></Event>"),
              S_OK);
    ASSERT_FALSE(window->menuAction(ID_FILE_OPEN)->isEnabled());
    type(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(setup.services.openDialogs.size(), 1u);
}

TEST_F(KeyboardTest, KeysTypedIntoTheTreeStillMoveItsSelectionAfterAProjectOpened) {
    // The project opens and connects while the tree is disabled; the keys typed meanwhile
    // reach the tree afterwards, not the widget the focus went to.
    test::selectItem(*window, kProjectItemBase + 0);
    EXPECT_EQ(window->focusWidget(), tree());
    type(Qt::Key_Down);
    EXPECT_EQ(ProjectTree::ItemData(tree()->currentItem()), kProjectItemBase + 1);
    EXPECT_EQ(window->catalogue.currentProject, 1);
    type(Qt::Key_Up);
    EXPECT_EQ(ProjectTree::ItemData(tree()->currentItem()), kProjectItemBase + 0);
    EXPECT_EQ(window->focusWidget(), tree());
}

TEST_F(KeyboardTest, ToolBarButtonsAreNamedInTheChosenLanguage) {
    for (const std::uint32_t lcid : {kGerman, kFrench, kLcidEnglish}) {
        SCOPED_TRACE(lcid);
        chooseLanguage(lcid);
        ASSERT_EQ(window->language.currentLcid, lcid);
        for (const int command :
             {ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_DEVICE_OFFLINEDLG,
              ID_DEVICE_MEASURING, ID_DEVICE_UPLOAD, ID_DEVICE_DOWNLOAD}) {
            QAction* button = window->toolBarButton(command);
            QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(window->toolBar()->widgetForAction(button));
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->text(QAccessible::Name), button->toolTip()) << command;
        }
    }
    // German, for one: the name a screen reader reads is not the English one.
    chooseLanguage(kGerman);
    QAccessibleInterface* upload = QAccessible::queryAccessibleInterface(
        window->toolBar()->widgetForAction(window->toolBarButton(ID_DEVICE_UPLOAD)));
    EXPECT_EQ(upload->text(QAccessible::Name), QStringLiteral("Aus dem Gerät lesen"));
}

TEST_F(KeyboardTest, TheUnmaximisedWindowHasItsTitleBarOnTheScreen) {
    // Offscreen, the window is not really maximised: its geometry is the one it returns to.
    const QRect available = window->screen()->availableGeometry();
    const QRect normal = window->isMaximized() ? window->normalGeometry() : window->geometry();
    EXPECT_TRUE(available.contains(normal.marginsAdded(kFrameAllowance)))
        << normal.x() << "," << normal.y() << " " << normal.width() << "x" << normal.height();
    EXPECT_GE(normal.top() - kFrameAllowance.top(), available.top());
}

} // namespace
} // namespace calden
