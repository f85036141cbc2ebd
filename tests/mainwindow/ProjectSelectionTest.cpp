/*
 * Follows a project selection from the tree, or from the value stored by an earlier run, to the
 * calls made on the plug-in frame, the stored index and the state of menu and toolbar. Opening
 * runs in a fixed order: close the old project, open the new data file, set the language, connect.
 * Stored values, the project path and scripted events must be in place before makeWindow(), as the
 * stored project opens while the window starts.
 */
#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "support/MainWindowFixture.h"

namespace calden {
namespace {

using ::testing::ElementsAre;

class ProjectSelectionTest : public testing::Test, public test::MainWindowFixture {
protected:
    // Empty when the user key holds no such value, which keeps that case apart from a stored 0,
    // the index of the first project.
    std::optional<std::uint32_t> storedProject() { return storedUserValue("CurrentProject"); }
    const std::string demo = std::string(CALDEN_SOURCE_DIR) + "/demo/projects/";
};

TEST_F(ProjectSelectionTest, ProjectThenNoProjectThenAClassFolder) {
    storeCurrentProject(7); // the user key exists, as after an earlier run
    auto window = makeWindow();
    frame->calls.clear();
    setup.services.cursors.clear();

    test::selectItem(*window, kProjectItemBase + 0);
    // CloseProject comes first on each switch. ElementsAre also checks the order, so an additional
    // or moved call fails here.
    EXPECT_THAT(frame->calls,
                ElementsAre("CloseProject", "OpenProject(" + demo + "PT-101.pfr)",
                            "ExecuteCommand(SetLanguage,1033)", "ExecuteFunction(,Connect)"));
    EXPECT_EQ(window->catalogue.currentProject, 0);
    EXPECT_EQ(storedProject(), 0u);
    EXPECT_THAT(setup.services.cursors, ElementsAre(CursorShape::Wait, CursorShape::Arrow));
    EXPECT_FALSE(window->view.busy);
    EXPECT_FALSE(window->toolBarButton(ID_TB_LAST)->isVisible());
    EXPECT_FALSE(window->toolBarButton(ID_DEVICE_UPLOAD)->isEnabled()) << "no DTM yet";
    EXPECT_FALSE(window->menuAction(ID_DEVICE_DOWNLOAD)->isEnabled());

    frame->calls.clear();
    test::selectItem(*window, kNoProjectItem);
    EXPECT_THAT(frame->calls, ElementsAre("CloseProject"));
    EXPECT_EQ(window->catalogue.currentProject, -1);
    // The index is stored as an unsigned 32-bit value, so -1 for no project reads back as
    // 0xFFFFFFFF.
    EXPECT_EQ(storedProject(), 0xFFFFFFFFu);

    test::selectItem(*window, kProjectItemBase + 1);
    frame->calls.clear();
    // Unlike the No Project item, a class folder leaves the open project alone: no frame call, and
    // both the current and the stored index stay at 1.
    test::selectItem(*window, 1); // the folder of class 1
    EXPECT_TRUE(frame->calls.empty());
    EXPECT_EQ(window->catalogue.currentProject, 1);
    EXPECT_EQ(storedProject(), 1u);
}

// A backslash in a project's name makes a folder in the tree. Clicking the folder closes the
// open project as "No Project" does; the project inside it opens as any other.
TEST_F(ProjectSelectionTest, ABackslashFolderClosesTheProjectAsNoProjectDoes) {
    setProjectPath(test::kRulesCatalogue);
    storeCurrentProject(0);
    auto window = makeWindow();
    window->show();
    auto* tree = static_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
    // Looks the item up by its label at any depth and sends a real mouse click to its centre,
    // which is why the window is shown first. A failed ASSERT_EQ leaves just this lambda, and the
    // test carries on after the call.
    const auto click = [tree](const char* label) {
        const QList<QTreeWidgetItem*> found =
            tree->findItems(QString::fromUtf8(label), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << label;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(found[0]).center());
    };
    ASSERT_EQ(window->catalogue.currentProject, 0);
    frame->calls.clear();

    click("Service");
    EXPECT_THAT(frame->calls, ElementsAre("CloseProject"));
    EXPECT_EQ(window->catalogue.currentProject, -1);
    EXPECT_EQ(storedProject(), 0xFFFFFFFFu);

    frame->calls.clear();
    click("Spare transmitter");
    EXPECT_THAT(frame->calls,
                ElementsAre("CloseProject",
                            "OpenProject(" + test::kRulesCatalogue + "SpareTransmitter.pfr)",
                            "ExecuteCommand(SetLanguage,1033)", "ExecuteFunction(,Connect)"));
    EXPECT_EQ(window->catalogue.currentProject, 2);
    EXPECT_EQ(storedProject(), 2u);
}

TEST_F(ProjectSelectionTest, StoredProjectOpensAtStartAndAnEventInsideTheOpenIsHandled) {
    storeCurrentProject(1);
    // The event arrives while OpenProject is still running, so the window must handle it before
    // the open has finished. It makes the DTM available, which enables the offline dialog's button
    // and requests the offline parameters.
    frame->sendDuring("OpenProject", test::dtmState("PT-102", "configured"));
    auto window = makeWindow();
    EXPECT_EQ(window->catalogue.currentProject, 1);
    // Start-up makes further calls, so a subset is checked, in no order. The second element is
    // spelled as std::string because a braced list needs one common type.
    EXPECT_THAT(frame->calls,
                testing::IsSupersetOf({"OpenProject(" + demo + "PT-102.pfr)",
                                       std::string("ExecuteFunction(PT-102,OfflineParameters)")}));
    EXPECT_TRUE(window->device.dtmAvailable);
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_TRUE(window->toolBarButton(ID_DEVICE_OFFLINEDLG)->isEnabled());
}

// Without a project the selection is printed, with an empty argument. With one open, the device
// tag and the offline dialog's name are passed instead. The menu and the toolbar button lead to
// the same command.
TEST_F(ProjectSelectionTest, PrintingAsksForTheOfflineDialogOrTheSelection) {
    auto window = makeWindow();
    frame->calls.clear();
    window->menuAction(ID_FILE_PRINT)->trigger();
    EXPECT_THAT(frame->calls, ElementsAre("ExecuteCommand(PrintSel,<empty>)"));
    test::selectItem(*window, kProjectItemBase + 7); // a project without online dialog
    frame->calls.clear();
    QTest::mouseClick(window->toolBar()->widgetForAction(window->toolBarButton(ID_FILE_PRINT)),
                      Qt::LeftButton);
    EXPECT_THAT(frame->calls, ElementsAre("ExecuteCommand(PrintEx,[PT-001,OfflineParameters])"));
    // Without the command interface, printing does nothing. The calls are not cleared here, so the
    // expected 1 is the PrintEx from before.
    frame->offered.erase(IPlugInFrameCommand::kIid);
    window->menuAction(ID_FILE_PRINT)->trigger();
    EXPECT_EQ(frame->calls.size(), 1u);
}

} // namespace
} // namespace calden
