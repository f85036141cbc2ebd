/*
 * Drives the main window through its menu, tool bar, keyboard and close button, and checks the
 * widgets, the dialog result and the calls that reach the plug-in frame. The fixture supplies
 * makeWindow, a frame that records calls and can send events back, and services that record
 * message boxes. Tests that look at calls made after start-up clear the list first, because
 * building the window already makes some. Those on closing set the result to -1 beforehand, a
 * value that neither accepting nor rejecting the dialog gives.
 */
#include "mainwindow/CCaldenDlg.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/CCaldenDlgAutoProxy.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "projects/ProjectTree.h"
#include "support/MainWindowFixture.h"

namespace calden {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class MainWindowTest : public testing::Test, public test::MainWindowFixture {
protected:
    // The free area below the menu and the tool bar.
    static int areaTop(const CCaldenDlg& window) {
        // QRect::bottom is the last row inside the rectangle, so one more gives the first free
        // row. isHidden asks for the tool bar's own state; isVisible would also be false while the
        // window itself is not shown.
        int top = window.findChild<QMenuBar*>()->geometry().bottom() + 1;
        if (!window.toolBar()->isHidden())
            top = window.toolBar()->geometry().bottom() + 1;
        return top;
    }

    // The trailing slash is part of the value, since the SetSchemaPath call is compared as a whole
    // string.
    const std::string schemaDirectory = std::string(CALDEN_SOURCE_DIR) + "/demo/schema/";
};

TEST_F(MainWindowTest, InitialisationSetsUpThePlugInFrameAndTheViewChecks) {
    auto window = makeWindow();
    // The language of the last run (none: English) comes first, with the translation pass.
    EXPECT_THAT(frame->calls,
                ElementsAre("OnLanguageChanged(1033)", "ExecuteCommand(SetLanguage,1033)",
                            "SetSchemaPath(" + schemaDirectory + ")", "ShowProjectWindow(false)",
                            "ShowStatusBar(true)", "RegisterEventListener"));
    // The listener passes events to the window.
    ASSERT_NE(frame->listener(), nullptr);
    // Text that does not parse is still answered with S_OK, so the sender of an event sees no
    // error from the window.
    EXPECT_EQ(frame->sendNow("not even XML"), S_OK);
    EXPECT_FALSE(window->menuAction(ID_VIEW_PROJECTWINDOW)->isChecked());
    EXPECT_TRUE(window->menuAction(ID_VIEW_DEVICEWINDOW)->isChecked());
    EXPECT_TRUE(window->menuAction(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(window->menuAction(ID_VIEW_STATUSBAR)->isChecked());
    EXPECT_TRUE(window->view.leftPaneVisible);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->translator, nullptr);
    EXPECT_TRUE(setup.services.messages.empty());

    // The tool bar: ten buttons in their order, 20 x 20 icons.
    std::vector<int> commands;
    // Separators are noted as 0, which makes their places part of the comparison: eight commands
    // and two separators.
    for (QAction* button : window->toolBar()->actions())
        commands.push_back(button->isSeparator() ? 0 : button->data().toInt());
    EXPECT_EQ(commands, (std::vector<int>{ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_FILE_PRINT, 0,
                                          ID_DEVICE_OFFLINEDLG, ID_DEVICE_MEASURING,
                                          ID_DEVICE_UPLOAD, ID_DEVICE_DOWNLOAD, 0, ID_TB_LAST}));
    EXPECT_EQ(window->toolBar()->iconSize(), QSize(20, 20));
}

TEST_F(MainWindowTest, TreeShowsNoProjectFirstThenTheCatalogue) {
    auto window = makeWindow();
    auto* tree = qobject_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
    ASSERT_NE(tree, nullptr);
    // Checked with ASSERT, because the lines below use the first item without testing it for null.
    ASSERT_GT(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("No Project"));
    EXPECT_EQ(ProjectTree::ItemData(tree->topLevelItem(0)), kNoProjectItem);
    EXPECT_GE(window->catalogue.projects.size(), 8u);
}

TEST_F(MainWindowTest, LayoutWithTheTranslationsBannerAndWithTheLeftPaneHidden) {
    auto window = makeWindow();
    // The shipped banner is 260 x 65: the tree follows its width, the pane its height.
    ASSERT_TRUE(window->view.bannerShown);
    EXPECT_TRUE(window->control(IDC_STATIC_BANNER)->isVisible());
    const int top = areaTop(*window);
    // The banner covers the rows from top + 27 to top + 91. The tree starts at top + 97, five rows
    // below it, and its width of 264 is the banner's 260 with 2 on either side.
    EXPECT_EQ(window->control(IDC_STATIC_BANNER)->geometry(), QRect(2, top + 27, 260, 65));
    const QRect tree = window->control(IDC_PROJECT_TREE)->geometry();
    EXPECT_EQ(tree.topLeft(), QPoint(0, top + 97));
    EXPECT_EQ(tree.width(), 264);
    EXPECT_EQ(tree.bottom(), window->height() - 1);
    EXPECT_EQ(window->control(IDC_SHADOW_LINE)->geometry(), QRect(0, top, 264, 1));
    EXPECT_EQ(window->control(IDC_HIGHLIGHT_LINE)->geometry(), QRect(0, top + 1, 264, 1));
    const QRect plugIn = window->control(IDC_PLUGINFRAME)->geometry();
    // The plug-in frame starts 2 pixels right of the 264 wide left pane and takes the rest of the
    // window, so its left edge and its width both depend on 266.
    EXPECT_EQ(plugIn, QRect(266, top, window->width() - 266, window->height() - top));

    window->menuAction(ID_VIEW_DEVICEWINDOW)->trigger();
    EXPECT_FALSE(window->menuAction(ID_VIEW_DEVICEWINDOW)->isChecked());
    EXPECT_FALSE(window->control(IDC_PROJECT_TREE)->isVisible());
    EXPECT_TRUE(window->control(IDC_SHADOW_LINE)->isVisible()) << "the lines stay where they were";
    EXPECT_EQ(window->control(IDC_PLUGINFRAME)->geometry().left(), 0);

    window->menuAction(ID_VIEW_DEVICEWINDOW)->trigger();
    EXPECT_TRUE(window->control(IDC_PROJECT_TREE)->isVisible());
    // The whole rectangle is compared with the one from before, so hiding and showing the pane
    // must not shift the layout.
    EXPECT_EQ(window->control(IDC_PLUGINFRAME)->geometry(), plugIn);
}

TEST_F(MainWindowTest, ViewItemsChosenFromTheMenuToggleTheirPanesAndChecks) {
    auto window = makeWindow();
    frame->calls.clear();
    const int topWithToolBar = areaTop(*window);
    // Triggering a checkable action flips its check and sends the same signal as a click, so a
    // handler that flipped the check once more would fail here.
    const auto choose = [&](int command) { window->menuAction(command)->trigger(); };

    choose(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(window->toolBar()->isHidden());
    EXPECT_FALSE(window->menuAction(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_LT(window->control(IDC_PLUGINFRAME)->geometry().top(), topWithToolBar);
    choose(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(window->toolBar()->isHidden());
    EXPECT_TRUE(window->menuAction(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_EQ(window->control(IDC_PLUGINFRAME)->geometry().top(), topWithToolBar);

    choose(ID_VIEW_DEVICEWINDOW);
    EXPECT_FALSE(window->control(IDC_PROJECT_TREE)->isVisible());
    EXPECT_FALSE(window->menuAction(ID_VIEW_DEVICEWINDOW)->isChecked());
    choose(ID_VIEW_DEVICEWINDOW);
    EXPECT_TRUE(window->control(IDC_PROJECT_TREE)->isVisible());
    EXPECT_TRUE(window->menuAction(ID_VIEW_DEVICEWINDOW)->isChecked());

    choose(ID_VIEW_PROJECTWINDOW);
    EXPECT_TRUE(window->menuAction(ID_VIEW_PROJECTWINDOW)->isChecked());
    choose(ID_VIEW_STATUSBAR);
    EXPECT_FALSE(window->menuAction(ID_VIEW_STATUSBAR)->isChecked());
    choose(ID_VIEW_PROJECTWINDOW);
    EXPECT_FALSE(window->menuAction(ID_VIEW_PROJECTWINDOW)->isChecked());
    // The tool bar and the device window were toggled too but do not appear in the list: the
    // window handles those two itself, and the frame hears of its project window and status bar.
    EXPECT_THAT(frame->calls, ElementsAre("ShowProjectWindow(true)", "ShowStatusBar(false)",
                                          "ShowProjectWindow(false)"));
}

TEST_F(MainWindowTest, EnterEscapeAndCloseEndTheDialogUnlessAnAutomationClientHoldsIt) {
    struct Case {
        const char* name;
        std::function<void(CCaldenDlg&)> act;
        int result;
    };
    // The key goes to the tree, not to the window, to show that the dialog still ends when a child
    // has the focus. The returned function holds copies of the key and modifiers, since it runs
    // after this call has ended.
    const auto typeIntoTree = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        return [key, modifiers](CCaldenDlg& w) {
            QWidget* tree = w.control(IDC_PROJECT_TREE);
            tree->setFocus();
            QTest::keyClick(tree, key, modifiers);
        };
    };
    const Case cases[] = {
        {"Enter", typeIntoTree(Qt::Key_Return), QDialog::Accepted},
        {"keypad Enter", typeIntoTree(Qt::Key_Enter, Qt::KeypadModifier), QDialog::Accepted},
        {"Escape", typeIntoTree(Qt::Key_Escape), QDialog::Rejected},
        {"Enter on the window", [](CCaldenDlg& w) { QTest::keyClick(&w, Qt::Key_Return); },
         QDialog::Accepted},
        {"close", [](CCaldenDlg& w) { w.close(); }, QDialog::Rejected},
        {"Quit", [](CCaldenDlg& w) { w.menuAction(ID_APP_EXIT)->trigger(); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        // A new QDialog has the result 0, which equals Rejected. Without -1 a dialog that never
        // ended would look like one that was rejected.
        window->setResult(-1);
        c.act(*window);
        EXPECT_EQ(window->result(), c.result);
        EXPECT_FALSE(window->isVisible());

        // Held by an automation client: only hidden, until the client lets go.
        auto held = makeWindow();
        auto client = std::make_unique<CCaldenDlgAutoProxy>(setup.lock, held.get());
        held->setResult(-1);
        c.act(*held);
        EXPECT_EQ(held->result(), -1);
        EXPECT_FALSE(held->isVisible());
        client.reset();
        // Letting go ends the dialog with Rejected even after Enter, which gives Accepted when no
        // client holds the window.
        EXPECT_EQ(held->result(), QDialog::Rejected);
    }
}

TEST_F(MainWindowTest, EnterAndEscapeTypedInsideThePlugInFrameBelongToIt) {
    auto window = makeWindow();
    // Qt hands a key event that a widget does not accept to its parent, so keys typed here could
    // climb through the frame to the dialog and end it.
    auto* field = new QLineEdit(window->control(IDC_PLUGINFRAME)); // owned by the control
    field->show();
    field->setFocus();
    window->setResult(-1);
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
          std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()}}) {
        QTest::keyClick(field, key, modifiers);
        EXPECT_EQ(window->result(), -1);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(MainWindowTest, AHeldWindowThatIsClosedKeepsTheProgramRunningHidden) {
    auto window = makeWindow();
    bool ranHidden = false;
    std::unique_ptr<CCaldenDlgAutoProxy> client;
    // A timer of 0 fires once the event loop in Run is going, so the close happens inside the
    // loop. The client is declared outside the lambda because it must outlive it and keep its hold
    // until the second timer.
    QTimer::singleShot(0, window.get(), [&] {
        client = std::make_unique<CCaldenDlgAutoProxy>(setup.lock, window.get());
        window->close();
        // The loop goes on with the window hidden, until the client lets it go.
        QTimer::singleShot(0, window.get(), [&] {
            ranHidden = window->isHidden();
            client.reset();
        });
    });
    // If the close ended the loop straight away, the inner timer would not get its turn there and
    // ranHidden would stay false.
    EXPECT_EQ(window->Run(), QDialog::Rejected);
    EXPECT_TRUE(ranHidden);
}

TEST_F(MainWindowTest, ACloseDuringADeviceCommandWaitsUntilTheCommandHasEnded) {
    struct Case {
        const char* name;
        std::function<void(CCaldenDlg&)> choose;
        int close; // how the close is asked for
    };
    const Case cases[] = {
        {"Measuring, close button",
         [](CCaldenDlg& w) { w.menuAction(ID_DEVICE_MEASURING)->trigger(); }, 0},
        {"Load from device, Escape",
         [](CCaldenDlg& w) { w.toolBarButton(ID_DEVICE_UPLOAD)->trigger(); }, 1},
        {"Store to device, Quit",
         [](CCaldenDlg& w) { w.menuAction(ID_DEVICE_DOWNLOAD)->trigger(); }, 2},
    };
    storeCurrentProject(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        // Configured: Measuring connects first; Load and Store need the device online.
        frame->sendNow(
            test::dtmState(window->ProjectAt(0).deviceTag, c.close == 0 ? "configured" : "online"));
        window->setResult(-1);
        // Starts as true so that the test fails if askToClose is never run, which would otherwise
        // pass as a close that waited.
        bool endedDuringPause = true;
        const auto askToClose = [&] {
            if (c.close == 0)
                window->close();
            else if (c.close == 1)
                QTest::keyClick(window->control(IDC_PROJECT_TREE), Qt::Key_Escape);
            else
                window->menuAction(ID_APP_EXIT)->trigger();
            // Read directly after the request, while the command is still running: the window must
            // be visible and its result still -1.
            endedDuringPause = window->result() != -1 || !window->isVisible();
        };
        // Measuring pauses; a transfer with the device online asks the control at once.
        setup.services.duringPause = [&](std::chrono::milliseconds) { askToClose(); };
        // Both hooks are set for each case, as the commands reach the outside at different points.
        // If the request is made more than once, the last reading counts.
        frame->script("ExecuteCommand").during = askToClose;
        frame->calls.clear();

        c.choose(*window);

        EXPECT_FALSE(endedDuringPause);
        EXPECT_FALSE(frame->calls.empty());
        EXPECT_EQ(window->result(), QDialog::Rejected) << "the close follows the command";
        EXPECT_FALSE(window->isVisible());
        // The hooks refer to variables of this round, but the services and the frame live on into
        // the next. Clearing them keeps a later call, such as the one made when the window is
        // destroyed, from using them.
        setup.services.duringPause = nullptr;
        frame->script("ExecuteCommand").during = nullptr;
    }
}

TEST_F(MainWindowTest, AFaultInACommandIsReportedAndLeavesTheWindowWorking) {
    auto window = makeWindow();
    // The exception must not leave RunCommand. It becomes one message box, and the number of
    // messages is checked before the first is read.
    window->RunCommand([] { throw std::out_of_range("no such project"); });
    ASSERT_EQ(setup.services.messages.size(), 1u);
    EXPECT_EQ(setup.services.messages[0].icon, MessageIcon::Error);
    // The fault's own English stays behind the box's details button, labelled technical.
    EXPECT_THAT(setup.services.messages[0].text, Not(HasSubstr("no such project")));
    EXPECT_THAT(setup.services.messages[0].details,
                AllOf(HasSubstr("Technical details"), HasSubstr("no such project")));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, DestructionClosesTheProjectOfThePlugInFrameAndLeavesTheListener) {
    auto window = makeWindow();
    frame->calls.clear();
    window.reset();
    // Exactly one call is expected, so the destructor must not repeat view or language commands on
    // its way out.
    EXPECT_THAT(frame->calls, ElementsAre("CloseProject"));
    // The control may still report after the window has gone: nobody is called.
    EXPECT_EQ(frame->sendNow(test::dtmState("PT-101", "configured")), S_OK);
}

TEST_F(MainWindowTest, PlaceholderWithoutInterfacesSkipsEveryStep) {
    auto window = makeWindow(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->menuAction(ID_VIEW_STATUSBAR)->isChecked());
    // The check still follows the menu although there is no interface to pass the command to, so
    // the menu state does not depend on an answer from the frame.
    window->menuAction(ID_VIEW_PROJECTWINDOW)->trigger();
    EXPECT_TRUE(window->menuAction(ID_VIEW_PROJECTWINDOW)->isChecked());
    EXPECT_TRUE(frame->calls.empty());
}

} // namespace
} // namespace calden
