// The main window driving the working plug-in frame control over copies of the demo projects,
// as a user does: select a project, load, store, measure, switch language.

#include <filesystem>

#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "mainwindow/CommandIds.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "pluginframe/SimulatedPlugInFrame.h"
#include "support/MainWindowFixture.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;

// Indexes of demo projects in the catalogue.
constexpr std::int32_t kPt101 = 0;
constexpr std::int32_t kPt102 = 1;

class MainWindowWithControlTest : public testing::Test, public calden::test::MainWindowFixture {
protected:
    MainWindowWithControlTest() {
        setProjectPath(host.projects.string() + "/");
        // The pauses of the device commands pass on the control's clock.
        setup.services.duringPause = [this](milliseconds duration) {
            host.scheduler.advance(duration);
        };
        window =
            makeWindow(true, MakeSimulatedPlugInFrameFactory({classes, host.scheduler, host.plant,
                                                              host.printTarget, setup.services}));
        control = std::dynamic_pointer_cast<PlugInFrameControl>(window->plugInFrame().control);
    }

    void selectProject(std::int32_t index) { calden::test::selectItem(*window, 1000 + index); }
    QTabWidget* tabs() const { return control->widget()->dialogs(); }
    std::vector<std::string> tabTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < tabs()->count(); ++i)
            texts.push_back(tabs()->tabText(i).toStdString());
        return texts;
    }

    test::ControlHost host;
    std::unique_ptr<CCaldenDlg> window;
    std::shared_ptr<PlugInFrameControl> control;
};

TEST_F(MainWindowWithControlTest, SelectingAProjectConfiguresItsDtmAndOpensTheOfflineDialog) {
    ASSERT_NE(control, nullptr);
    selectProject(kPt101);
    EXPECT_TRUE(window->dtmAvailable);
    EXPECT_EQ(window->measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_TRUE(window->toolBarButton(ID_DEVICE_UPLOAD)->isEnabled());
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{"PT-101 - Offline parameters"}));

    // The selection also asked the device to connect; it answers a little later.
    EXPECT_FALSE(window->dtmOnline);
    host.scheduler.advance(milliseconds{5000});
    EXPECT_TRUE(window->dtmOnline);
}

TEST_F(MainWindowWithControlTest, LoadFromDeviceConnectsPausesAndUploads) {
    host.plant.deviceFor({"PT-102", "PressureTransmitter", 12, {{"RangeUpper", "30"}}});
    selectProject(kPt102);
    ASSERT_FALSE(window->dtmOnline);
    setup.services.pauses.clear();

    window->OnCommand(ID_DEVICE_UPLOAD);
    EXPECT_EQ(setup.services.pauses, (std::vector<milliseconds>{milliseconds{2000}}));
    EXPECT_TRUE(window->dtmOnline);
    host.scheduler.advance(milliseconds{5000});
    auto* upper = tabs()->widget(0)->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), QStringLiteral("30"));

    // Edited and stored back: the device holds the new value at once, no pause needed.
    upper->setText(QStringLiteral("32.5"));
    Q_EMIT upper->editingFinished();
    setup.services.pauses.clear();
    window->OnCommand(ID_DEVICE_DOWNLOAD);
    EXPECT_TRUE(setup.services.pauses.empty());
    host.scheduler.advance(milliseconds{5000});
    EXPECT_EQ(host.plant.find("PT-102")->parameters().at(1),
              (DeviceParameter{"RangeUpper", "32.5"}));
}

TEST_F(MainWindowWithControlTest, MeasuringOpensAndClosesTheOnlineDialog) {
    selectProject(kPt101);
    host.scheduler.advance(milliseconds{5000});

    window->OnCommand(ID_DEVICE_MEASURING);
    EXPECT_EQ(window->measuringState, CCaldenDlg::kMeasuringOpen);
    EXPECT_TRUE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_FALSE(window->toolBarButton(ID_FILE_OPEN)->isEnabled());
    EXPECT_EQ(tabTexts(),
              (std::vector<std::string>{"PT-101 - Offline parameters", "PT-101 - Online values"}));

    window->OnCommand(ID_DEVICE_MEASURING);
    EXPECT_EQ(window->measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_FALSE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_TRUE(window->toolBarButton(ID_FILE_OPEN)->isEnabled());
    EXPECT_FALSE(window->dtmOnline);
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{"PT-101 - Offline parameters"}));
}

TEST_F(MainWindowWithControlTest, LanguageSwitchReachesTheDtmTexts) {
    selectProject(kPt101);
    window->OnCommand(ID_LANGUAGE_FIRST); // Deutsch
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{"PT-101 - Offline-Parameter"}));
}

TEST_F(MainWindowWithControlTest, SavedUnderANewNameAndOpenedAgainWithTheEdit) {
    selectProject(kPt101);
    auto* upper = tabs()->widget(0)->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    upper->setText(QStringLiteral("38"));
    Q_EMIT upper->editingFinished();

    const std::string description = host.directory.file("saved/Pump.qmx");
    std::filesystem::create_directories(host.directory.file("saved"));
    setup.services.saveAnswers.push_back(description);
    window->OnCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(std::filesystem::exists(host.directory.file("saved/Pump.pfr")));

    setup.services.openAnswers.push_back(description);
    window->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(control->projectPath(), host.directory.file("saved/Pump.pfr"));
    upper = tabs()->widget(0)->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), QStringLiteral("38"));
}

TEST_F(MainWindowWithControlTest, PrintingTheOpenProjectWritesItsParameterSet) {
    selectProject(kPt101);
    window->OnCommand(ID_FILE_PRINT);
    ASSERT_EQ(host.printTarget.files.size(), 1U);
    EXPECT_EQ(calden::test::ReadFileContent(host.printTarget.files[0]).substr(0, 5), "%PDF-");
}

} // namespace
} // namespace calden::pluginframe
