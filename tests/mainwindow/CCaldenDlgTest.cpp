#include "mainwindow/CCaldenDlg.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "projects/ProjectTree.h"
#include "support/MainWindowFixture.h"

namespace calden {
namespace {

using ::testing::ElementsAre;

class MainWindowTest : public testing::Test, public test::MainWindowFixture {
protected:
    // The free area below the menu and the tool bar.
    static int areaTop(const CCaldenDlg& window) {
        int top = window.findChild<QMenuBar*>()->geometry().bottom() + 1;
        if (!window.toolBar()->isHidden())
            top = window.toolBar()->geometry().bottom() + 1;
        return top;
    }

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
    EXPECT_EQ(frame->sendNow("not even XML"), S_OK);
    EXPECT_FALSE(window->menuAction(ID_VIEW_PROJECTWINDOW)->isChecked());
    EXPECT_TRUE(window->menuAction(ID_VIEW_DEVICEWINDOW)->isChecked());
    EXPECT_TRUE(window->menuAction(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(window->menuAction(ID_VIEW_STATUSBAR)->isChecked());
    EXPECT_TRUE(window->leftPaneVisible);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->translator, nullptr);
    EXPECT_TRUE(setup.services.messages.empty());

    // The tool bar: ten buttons in their order, 20 x 20 icons.
    std::vector<int> commands;
    for (QAction* button : window->toolBar()->actions())
        commands.push_back(button->isSeparator() ? 0 : button->data().toInt());
    EXPECT_EQ(commands, CDlgToolBar::Layout());
    EXPECT_EQ(window->toolBar()->iconSize(), QSize(20, 20));
}

TEST_F(MainWindowTest, TreeShowsNoProjectFirstThenTheCatalogue) {
    auto window = makeWindow();
    auto* tree = qobject_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("No Project"));
    EXPECT_EQ(ProjectTree::ItemData(tree->topLevelItem(0)), kNoProjectItem);
    EXPECT_GE(window->catalogue.projects.size(), 8u);
}

TEST_F(MainWindowTest, LayoutWithTheTranslationsBannerAndWithTheLeftPaneHidden) {
    auto window = makeWindow();
    // The shipped banner is 170 x 65, the size the pane has without one.
    ASSERT_TRUE(window->bannerShown);
    EXPECT_TRUE(window->control(IDC_STATIC_BANNER)->isVisible());
    const int top = areaTop(*window);
    EXPECT_EQ(window->control(IDC_STATIC_BANNER)->geometry(), QRect(2, top + 27, 170, 65));
    const QRect tree = window->control(IDC_PROJECT_TREE)->geometry();
    EXPECT_EQ(tree.topLeft(), QPoint(0, top + 97));
    EXPECT_EQ(tree.width(), 174);
    EXPECT_EQ(tree.bottom(), window->height() - 1);
    EXPECT_EQ(window->control(IDC_SHADOW_LINE)->geometry(), QRect(0, top, 174, 1));
    EXPECT_EQ(window->control(IDC_HIGHLIGHT_LINE)->geometry(), QRect(0, top + 1, 174, 1));
    const QRect plugIn = window->control(IDC_PLUGINFRAME)->geometry();
    EXPECT_EQ(plugIn, QRect(176, top, window->width() - 176, window->height() - top));

    window->OnCommand(ID_VIEW_DEVICEWINDOW);
    EXPECT_FALSE(window->menuAction(ID_VIEW_DEVICEWINDOW)->isChecked());
    EXPECT_FALSE(window->control(IDC_PROJECT_TREE)->isVisible());
    EXPECT_TRUE(window->control(IDC_SHADOW_LINE)->isVisible()) << "the lines stay where they were";
    EXPECT_EQ(window->control(IDC_PLUGINFRAME)->geometry().left(), 0);

    window->OnCommand(ID_VIEW_DEVICEWINDOW);
    EXPECT_TRUE(window->control(IDC_PROJECT_TREE)->isVisible());
    EXPECT_EQ(window->control(IDC_PLUGINFRAME)->geometry(), plugIn);
}

TEST_F(MainWindowTest, ViewCommandsToggleTheirPanesAndChecks) {
    auto window = makeWindow();
    frame->calls.clear();
    const int topWithToolBar = areaTop(*window);

    window->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(window->toolBar()->isHidden());
    EXPECT_FALSE(window->menuAction(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_LT(window->control(IDC_PLUGINFRAME)->geometry().top(), topWithToolBar);
    window->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_EQ(window->control(IDC_PLUGINFRAME)->geometry().top(), topWithToolBar);

    window->OnCommand(ID_VIEW_PROJECTWINDOW);
    window->OnCommand(ID_VIEW_STATUSBAR);
    window->OnCommand(ID_VIEW_PROJECTWINDOW);
    EXPECT_THAT(frame->calls, ElementsAre("ShowProjectWindow(true)", "ShowStatusBar(false)",
                                          "ShowProjectWindow(false)"));
    EXPECT_FALSE(window->menuAction(ID_VIEW_STATUSBAR)->isChecked());
}

TEST_F(MainWindowTest, EnterEscapeAndCloseEndTheDialogUnlessAnAutomationClientHoldsIt) {
    struct Case {
        const char* name;
        std::function<void(CCaldenDlg&)> act;
        int result;
    };
    const Case cases[] = {
        {"Enter", [](CCaldenDlg& w) { QTest::keyClick(&w, Qt::Key_Return); }, QDialog::Accepted},
        {"Escape", [](CCaldenDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }, QDialog::Rejected},
        {"close", [](CCaldenDlg& w) { w.close(); }, QDialog::Rejected},
        {"Quit", [](CCaldenDlg& w) { w.OnCommand(ID_APP_EXIT); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        window->setResult(-1);
        c.act(*window);
        EXPECT_EQ(window->result(), c.result);
        EXPECT_FALSE(window->isVisible());

        // Held by an automation client: only hidden.
        auto held = makeWindow();
        held->automationProxy = reinterpret_cast<CCaldenDlgAutoProxy*>(held.get());
        held->setResult(-1);
        c.act(*held);
        EXPECT_EQ(held->result(), -1);
        EXPECT_FALSE(held->isVisible());
        held->automationProxy = nullptr;
    }
}

TEST_F(MainWindowTest, DestructionClosesTheProjectOfThePlugInFrame) {
    auto window = makeWindow();
    frame->calls.clear();
    window.reset();
    EXPECT_THAT(frame->calls, ElementsAre("CloseProject"));
}

TEST_F(MainWindowTest, PlaceholderWithoutInterfacesSkipsEveryStep) {
    auto window = makeWindow(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->menuAction(ID_VIEW_STATUSBAR)->isChecked());
    window->OnCommand(ID_VIEW_PROJECTWINDOW);
    EXPECT_TRUE(window->menuAction(ID_VIEW_PROJECTWINDOW)->isChecked());
    EXPECT_TRUE(frame->calls.empty());
}

} // namespace
} // namespace calden
