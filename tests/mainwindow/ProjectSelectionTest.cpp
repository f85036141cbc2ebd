#include <QAction>
#include <QTest>
#include <QToolBar>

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
    std::optional<std::uint32_t> storedProject() { return storedUserValue("CurrentProject"); }
    const std::string demo = std::string(CALDEN_SOURCE_DIR) + "/demo/projects/";
};

TEST_F(ProjectSelectionTest, ProjectThenNoProjectThenAClassFolder) {
    storeCurrentProject(7); // the user key exists, as after an earlier run
    auto window = makeWindow();
    frame->calls.clear();
    setup.services.cursors.clear();

    test::selectItem(*window, kProjectItemBase + 0);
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
    EXPECT_EQ(storedProject(), 0xFFFFFFFFu);

    test::selectItem(*window, kProjectItemBase + 1);
    frame->calls.clear();
    test::selectItem(*window, 1); // the folder of class 1
    EXPECT_TRUE(frame->calls.empty());
    EXPECT_EQ(window->catalogue.currentProject, 1);
    EXPECT_EQ(storedProject(), 1u);
}

TEST_F(ProjectSelectionTest, StoredProjectOpensAtStartAndAnEventInsideTheOpenIsHandled) {
    storeCurrentProject(1);
    frame->sendDuring("OpenProject", test::dtmState("PT-102", "configured"));
    auto window = makeWindow();
    EXPECT_EQ(window->catalogue.currentProject, 1);
    EXPECT_THAT(frame->calls,
                testing::IsSupersetOf({"OpenProject(" + demo + "PT-102.pfr)",
                                       std::string("ExecuteFunction(PT-102,OfflineParameters)")}));
    EXPECT_TRUE(window->device.dtmAvailable);
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_TRUE(window->toolBarButton(ID_DEVICE_OFFLINEDLG)->isEnabled());
}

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
    frame->offered.erase(IPlugInFrameCommand::kIid);
    window->menuAction(ID_FILE_PRINT)->trigger();
    EXPECT_EQ(frame->calls.size(), 1u);
}

} // namespace
} // namespace calden
