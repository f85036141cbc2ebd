// The status bar under the main window, as the user meets it: it speaks of the open project
// only, and shows a long message in full.

#include <filesystem>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "mainwindow/CommandIds.h"
#include "pluginframe/PlugInFrameFactory.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "support/MainWindowFixture.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;

class MainWindowStatusBarTest : public testing::Test, public calden::test::MainWindowFixture {
protected:
    MainWindowStatusBarTest() {
        // The small catalogue over the demo's project files: its "Service" folder closes a
        // project as "No Project" does.
        std::filesystem::copy_file(calden::test::kRulesCatalogue + "projects.xml",
                                   host.projects / "projects.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        setProjectPath(host.projects.string() + "/");
        window =
            makeWindow(true, MakePlugInFrameFactory(host.servicesWith(classes, setup.services)));
        control = std::dynamic_pointer_cast<PlugInFrameControl>(window->plugInFrame().control);
    }

    // The tree's item with the label `text`, chosen as a click does.
    void choose(const QString& text) const {
        auto* tree = static_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->text(0) == text) {
                tree->setCurrentItem(*it);
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    }
    // PT-101, online.
    void openOnline() {
        choose(QStringLiteral("PT-101 Boiler feed pump"));
        host.scheduler.advance(milliseconds{5000});
        ASSERT_EQ(status(), "PT-101: online.");
    }
    std::string status() const {
        return control->widget()->statusBar()->currentMessage().toStdString();
    }
    // What the user reads in the bar.
    QLabel* shown() const {
        return control->widget()->statusBar()->findChild<QLabel*>(QStringLiteral("StatusMessage"));
    }

    test::ControlHost host;
    std::unique_ptr<CCaldenDlg> window;
    std::shared_ptr<PlugInFrameControl> control;
};

TEST_F(MainWindowStatusBarTest, ClosingTheProjectTakesItsDeviceTextsAway) {
    for (const char* item : {"No Project", "Service"}) {
        SCOPED_TRACE(item);
        openOnline();
        ASSERT_NE(shown(), nullptr);
        EXPECT_EQ(shown()->text().toStdString(), status());

        choose(QString::fromLatin1(item));
        EXPECT_EQ(status(), "");
        EXPECT_EQ(shown()->text(), QString());
    }
}

TEST_F(MainWindowStatusBarTest, ARefusalLongerThanTheBarIsShownInFull) {
    // A write-protected PT-101, and the user stores.
    ProjectData data;
    DtmMessage error;
    ASSERT_TRUE(ReadProjectData(host.project("PT-101.pfr"), &data, &error)) << error.id;
    host.plant.deviceFor(data.devices.at(0)).writeProtected = true;
    openOnline();
    window->menuAction(ID_DEVICE_DOWNLOAD)->trigger();
    QCoreApplication::processEvents(); // the bar lays itself out anew

    const std::string refusal = control->texts().message(
        "WriteRefused", {"PT-101", control->texts().message(DtmMessage("DeviceWriteProtected"))});
    ASSERT_EQ(status(), refusal);
    QLabel* label = shown();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), refusal);
    // Too long for one line of the bar: it wraps, and the bar is as high as its lines.
    const int lines = label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
    EXPECT_GE(lines, 2) << "width " << label->width();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_TRUE(label->isVisible());
}

} // namespace
} // namespace calden::pluginframe
