// The main window driving the working plug-in frame control over copies of the demo projects,
// as a user does: select a project, load, store, measure, switch language.

#include <algorithm>
#include <filesystem>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "PdfText.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "pluginframe/PlugInFrameFactory.h"
#include "pluginframe/PlugInFrameWidget.h"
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
            makeWindow(true, MakePlugInFrameFactory(host.servicesWith(classes, setup.services)));
        control = std::dynamic_pointer_cast<PlugInFrameControl>(window->plugInFrame().control);
    }

    void selectProject(std::int32_t index) { calden::test::selectItem(*window, 1000 + index); }
    QTabWidget* tabs() const { return control->widget()->dialogs(); }
    QString statusText() const { return control->widget()->statusBar()->currentMessage(); }
    // A menu item as the user chooses it, a tool bar button as the user clicks it.
    void choose(int command) const { window->menuAction(command)->trigger(); }
    void click(int command) const {
        QTest::mouseClick(window->toolBar()->widgetForAction(window->toolBarButton(command)),
                          Qt::LeftButton);
    }
    // Types `text` over what the field of the front dialog shows, ended by `key`.
    QLineEdit* type(const char* parameter, const QString& text, Qt::Key key = Qt::Key_Return) {
        auto* field =
            tabs()->currentWidget()->findChild<QLineEdit*>(QString::fromLatin1(parameter));
        if (field == nullptr)
            return nullptr;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, key);
        return field;
    }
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
    EXPECT_TRUE(window->device.dtmAvailable);
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_TRUE(window->toolBarButton(ID_DEVICE_OFFLINEDLG)->isEnabled());
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{"PT-101 – Offline parameters"}));

    // The selection also asked the device to connect; it answers a little later, and then
    // Load and Store can be chosen.
    EXPECT_FALSE(window->device.dtmOnline);
    EXPECT_FALSE(window->toolBarButton(ID_DEVICE_UPLOAD)->isEnabled());
    host.scheduler.advance(milliseconds{5000});
    EXPECT_TRUE(window->device.dtmOnline);
    EXPECT_TRUE(window->toolBarButton(ID_DEVICE_UPLOAD)->isEnabled());
}

TEST_F(MainWindowWithControlTest, LoadFromDeviceWaitsForTheConnectionThenUploads) {
    host.plant.deviceFor({"PT-102", "PressureTransmitter", 12, {{"RangeUpper", "30"}}});
    selectProject(kPt102);
    ASSERT_FALSE(window->device.dtmOnline);
    EXPECT_FALSE(window->menuAction(ID_DEVICE_UPLOAD)->isEnabled());
    EXPECT_FALSE(window->toolBarButton(ID_DEVICE_DOWNLOAD)->isEnabled());
    host.scheduler.advance(milliseconds{5000});
    ASSERT_TRUE(window->device.dtmOnline);
    setup.services.pauses.clear();

    choose(ID_DEVICE_UPLOAD);
    EXPECT_TRUE(setup.services.pauses.empty());
    host.scheduler.advance(milliseconds{5000});
    auto* upper = tabs()->widget(0)->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), QStringLiteral("30"));

    // Edited and stored back: the device holds the new value at once, no pause needed.
    type("RangeUpper", QStringLiteral("32.5"));
    setup.services.pauses.clear();
    click(ID_DEVICE_DOWNLOAD);
    EXPECT_TRUE(setup.services.pauses.empty());
    host.scheduler.advance(milliseconds{5000});
    EXPECT_EQ(host.plant.find("PT-102")->parameters().at(1),
              (DeviceParameter{"RangeUpper", "32.5"}));
}

TEST_F(MainWindowWithControlTest, MeasuringOpensAndClosesTheOnlineDialog) {
    selectProject(kPt101);
    host.scheduler.advance(milliseconds{5000});

    choose(ID_DEVICE_MEASURING);
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringOpen);
    EXPECT_TRUE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_FALSE(window->toolBarButton(ID_FILE_OPEN)->isEnabled());
    EXPECT_EQ(tabTexts(),
              (std::vector<std::string>{"PT-101 – Offline parameters", "PT-101 – Online values"}));

    click(ID_DEVICE_MEASURING);
    EXPECT_EQ(window->device.measuringState, CCaldenDlg::kMeasuringReady);
    EXPECT_FALSE(window->menuAction(ID_DEVICE_MEASURING)->isChecked());
    EXPECT_TRUE(window->toolBarButton(ID_FILE_OPEN)->isEnabled());
    EXPECT_FALSE(window->device.dtmOnline);
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{"PT-101 – Offline parameters"}));
}

TEST_F(MainWindowWithControlTest, LanguageSwitchReachesTheDtmTexts) {
    selectProject(kPt101);
    window->mainMenu().languageMenu()->actions().at(0)->trigger(); // Deutsch
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{"PT-101 – Offline-Parameter"}));
}

// A message of the old language does not stay in the status bar after a switch; the next ones
// come in the new language.
TEST_F(MainWindowWithControlTest, StatusBarSpeaksOnlyTheChosenLanguage) {
    const auto status = [this] { return statusText().toStdString(); };
    selectProject(kPt101);
    host.scheduler.advance(milliseconds{5000});
    EXPECT_EQ(status(), "PT-101: online.");

    window->mainMenu().languageMenu()->actions().at(2)->trigger(); // Français
    EXPECT_EQ(status(), "");
    selectProject(kPt102);
    EXPECT_EQ(status(), "PT-102\u202F: connexion à l’appareil (adresse de bus 12)…");
    host.scheduler.advance(milliseconds{5000});
    EXPECT_EQ(status(), "PT-102\u202F: en ligne.");

    window->mainMenu().languageMenu()->actions().at(0)->trigger(); // Deutsch
    EXPECT_EQ(status(), "");
}

TEST_F(MainWindowWithControlTest, SavedUnderANewNameAndOpenedAgainWithTheEdit) {
    selectProject(kPt101);
    ASSERT_NE(type("RangeUpper", QStringLiteral("38")), nullptr);

    const std::string description = host.directory.file("saved/Pump.qmx");
    std::filesystem::create_directories(host.directory.file("saved"));
    setup.services.saveAnswers.push_back(description);
    choose(ID_FILE_SAVE_AS);
    ASSERT_TRUE(std::filesystem::exists(host.directory.file("saved/Pump.pfr")));

    setup.services.openAnswers.push_back(description);
    click(ID_FILE_OPEN);
    EXPECT_EQ(control->projectPath(), host.directory.file("saved/Pump.pfr"));
    auto* upper = tabs()->widget(0)->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), QStringLiteral("38"));
}

TEST_F(MainWindowWithControlTest, PrintingTheOpenProjectWritesItsCommissioningReport) {
    selectProject(kPt101);
    choose(ID_FILE_PRINT);
    ASSERT_EQ(host.printTarget.files.size(), 1U);
    const std::string report = test::PdfText(host.printTarget.files[0]);
    for (const char* text : {"PT-101", "Commissioning report", "Boiler feed pump 1, discharge",
                             "As found", "Signature"})
        EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    EXPECT_EQ(statusText(), QStringLiteral("PT-101: commissioning report printed."));

    // Cancelled in the print dialog: nothing printed, and the user is told so.
    window->mainMenu().languageMenu()->actions().at(0)->trigger(); // Deutsch
    host.printTarget.cancel = true;
    choose(ID_FILE_PRINT);
    EXPECT_EQ(host.printTarget.files.size(), 1U);
    EXPECT_EQ(statusText(), QStringLiteral("PT-101: Drucken abgebrochen."));
}

// The device is read as it comes online: a report printed at once shows what it was found
// with, while the project keeps its own set and nothing is asked.
TEST_F(MainWindowWithControlTest, ReportPrintedOnceTheDeviceAnsweredShowsWhatItWasFoundWith) {
    host.plant.deviceFor({"PT-102", "PressureTransmitter", 12, {{"RangeUpper", "30"}}});
    selectProject(kPt102);
    host.scheduler.advance(milliseconds{5000});
    ASSERT_TRUE(window->device.dtmOnline);
    choose(ID_FILE_PRINT);
    ASSERT_EQ(host.printTarget.files.size(), 1U);
    const std::string report = test::PdfText(host.printTarget.files[0]);
    EXPECT_EQ(test::Words(test::LineStartingWith(report, "Upper range value")),
              "Upper range value 30 30 bar");
    EXPECT_EQ(report.find("not read"), std::string::npos) << report;
    EXPECT_TRUE(host.reviewer.reviews.empty());
    auto* upper = tabs()->widget(0)->findChild<QLineEdit*>(QStringLiteral("RangeUpper"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), QStringLiteral("25"));
}

// The write-protection switch turned after the connection counts for the next Store: on, the
// Store is refused before its review and the form says why; off, the Store goes through.
TEST_F(MainWindowWithControlTest, StoreFollowsTheWriteProtectionAsItIsNow) {
    selectProject(kPt102);
    host.scheduler.advance(milliseconds{5000});
    SimulatedDevice& device = *host.plant.find("PT-102");
    const auto* note = tabs()->widget(0)->findChild<QLabel*>(QStringLiteral("writeProtectionNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden());
    ASSERT_NE(type("RangeUpper", QStringLiteral("20")), nullptr);

    device.writeProtected = true;
    choose(ID_DEVICE_DOWNLOAD);
    host.scheduler.advance(milliseconds{5000});
    EXPECT_TRUE(host.reviewer.reviews.empty());
    EXPECT_EQ(device.parameterValue("RangeUpper"), "25");
    EXPECT_EQ(statusText(), QStringLiteral("PT-102: Nothing was written. The device is "
                                           "write-protected. Turn its write-protection switch "
                                           "off and try again."));
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QStringLiteral("The device is write-protected. Turn its "
                                           "write-protection switch off before you store to it."));

    device.writeProtected = false;
    click(ID_DEVICE_DOWNLOAD);
    host.scheduler.advance(milliseconds{5000});
    EXPECT_EQ(host.reviewer.reviews.size(), 1U);
    EXPECT_EQ(device.parameterValue("RangeUpper"), "20");
    EXPECT_TRUE(note->isHidden());
}

TEST_F(MainWindowWithControlTest, KeysTypedIntoTheFormEditItAndLeaveTheProgramRunning) {
    selectProject(kPt101);
    window->setResult(-1);

    // Escape gives back what the field held; Enter (also on the keypad) takes what it shows.
    QLineEdit* upper = type("RangeUpper", QStringLiteral("99"), Qt::Key_Escape);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->text(), QStringLiteral("40"));
    type("RangeUpper", QStringLiteral("42"));
    type("RangeLower", QStringLiteral("2"), Qt::Key_Enter);
    EXPECT_EQ(window->result(), -1);
    EXPECT_TRUE(window->isVisible());

    // Written back with the project when the program ends.
    window.reset();
    ProjectData saved;
    DtmMessage error;
    ASSERT_TRUE(ReadProjectData(host.project("PT-101.pfr"), &saved, &error)) << error.id;
    ASSERT_FALSE(saved.devices.empty());
    const std::vector<DeviceParameter>& parameters = saved.devices[0].parameters;
    EXPECT_NE(std::find(parameters.begin(), parameters.end(), DeviceParameter{"RangeUpper", "42"}),
              parameters.end());
    EXPECT_NE(std::find(parameters.begin(), parameters.end(), DeviceParameter{"RangeLower", "2"}),
              parameters.end());
}

TEST_F(MainWindowWithControlTest, EndingTheProgramDuringAStoreCompletesItAndSaysSo) {
    selectProject(kPt101);
    host.scheduler.advance(milliseconds{5000});
    ASSERT_TRUE(window->device.dtmOnline);
    type("RangeUpper", QStringLiteral("44"));
    click(ID_DEVICE_DOWNLOAD);
    ASSERT_TRUE(control->dtm("PT-101")->transferRunning());
    setup.services.messages.clear();

    window->close();
    window.reset();

    EXPECT_EQ(host.plant.find("PT-101")->parameterValue("RangeUpper"), "44");
    ASSERT_FALSE(setup.services.messages.empty());
    EXPECT_NE(setup.services.messages[0].text.find("PT-101"), std::string::npos)
        << setup.services.messages[0].text;
}

// The widgets around `control` with their places in `window`, for a failure's message.
std::string chain(QWidget& control, QWidget& window) {
    std::string text;
    for (QWidget* around = control.parentWidget(); around != nullptr && around != &window;
         around = around->parentWidget()) {
        const QRect r(around->mapTo(&window, QPoint(0, 0)), around->size());
        text += std::string("\n  ") + around->metaObject()->className() + " \"" +
                around->objectName().toStdString() + "\" at " + std::to_string(r.x()) + "," +
                std::to_string(r.y()) + ", " + std::to_string(r.width()) + "x" +
                std::to_string(r.height());
    }
    return text;
}

// Whether the user can bring `control` into view in `window`: it lies inside the window and
// inside every widget around it, at once or once the scroll area around it has scrolled to it.
testing::AssertionResult reachable(QWidget& control, QWidget& window) {
    for (QWidget* around = control.parentWidget(); around != nullptr;
         around = around->parentWidget()) {
        // The whole control, not only the text cursor of a field as ensureWidgetVisible would.
        if (auto* scroll = qobject_cast<QScrollArea*>(around); scroll && scroll->widget()) {
            const QRect inBody(control.mapTo(scroll->widget(), QPoint(0, 0)), control.size());
            scroll->ensureVisible(inBody.center().x(), inBody.center().y(), control.width() / 2 + 1,
                                  control.height() / 2 + 1);
            break;
        }
    }
    QRect shown(control.mapTo(&window, QPoint(0, 0)), control.size());
    const QWidget* cutter = &window; // the first widget around it that cuts it
    for (QWidget* around = control.parentWidget(); around != nullptr && around != &window;
         around = around->parentWidget()) {
        const QRect inside = shown & QRect(around->mapTo(&window, QPoint(0, 0)), around->size());
        if (inside != shown && cutter == &window)
            cutter = around;
        shown = inside;
    }
    shown &= window.rect();
    if (shown.size() == control.size())
        return testing::AssertionSuccess();
    const auto* button = qobject_cast<QAbstractButton*>(&control);
    return testing::AssertionFailure()
           << control.metaObject()->className() << " \"" << control.objectName().toStdString()
           << "\" " << (button != nullptr ? button->text().toStdString() : std::string())
           << ": only " << shown.width() << "x" << shown.height() << " of " << control.width()
           << "x" << control.height() << " can be seen, cut by "
           << cutter->metaObject()->className() << " \"" << cutter->objectName().toStdString()
           << "\" " << cutter->width() << "x" << cutter->height() << chain(control, window);
}

// Every page at the smallest window size, in every language, beside the project window or
// not: each control can be reached, and the reason under a refused entry shows in full.
TEST_F(MainWindowWithControlTest, EveryControlOfThePagesCanBeReachedIn800By600) {
    // The window starts maximised: as a user who makes it small.
    window->showNormal();
    window->resize(800, 600);
    QApplication::processEvents();
    ASSERT_EQ(window->size(), QSize(800, 600));
    selectProject(kPt101);
    host.scheduler.advance(milliseconds{5000});
    ASSERT_TRUE(window->device.dtmOnline);
    // A refused entry in the form, with its reason under the field.
    ASSERT_NE(type("DampingTime", QStringLiteral("abc")), nullptr);
    choose(ID_DEVICE_MEASURING);
    ASSERT_EQ(tabs()->count(), 2);

    struct Case {
        const char* name;
        int languageItem; // of the language menu
        bool projectWindow;
    };
    const Case cases[] = {
        {"German", 0, false},  {"German with the project window", 0, true},
        {"English", 1, false}, {"English with the project window", 1, true},
        {"French", 2, false},  {"French with the project window", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->mainMenu().languageMenu()->actions().at(c.languageItem)->trigger();
        if (window->menuAction(ID_VIEW_PROJECTWINDOW)->isChecked() != c.projectWindow)
            choose(ID_VIEW_PROJECTWINDOW);
        ASSERT_EQ(control->widget()->projectWindow()->isVisible(), c.projectWindow);
        for (int page = 0; page < tabs()->count(); ++page) {
            SCOPED_TRACE(tabs()->tabText(page).toStdString());
            tabs()->setCurrentIndex(page);
            QApplication::processEvents();
            int controls = 0;
            for (QWidget* shown : tabs()->widget(page)->findChildren<QWidget*>()) {
                if (!shown->isVisible() || !(qobject_cast<QAbstractButton*>(shown) != nullptr ||
                                             qobject_cast<QLineEdit*>(shown) != nullptr ||
                                             qobject_cast<QComboBox*>(shown) != nullptr))
                    continue;
                ++controls;
                EXPECT_TRUE(reachable(*shown, *window));
            }
            EXPECT_GT(controls, 5);
            ASSERT_EQ(window->size(), QSize(800, 600));
            for (QLabel* reason : tabs()->widget(page)->findChildren<QLabel*>()) {
                if (!reason->isVisible() ||
                    !reason->objectName().endsWith(QLatin1String(".reason")))
                    continue;
                EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()))
                    << reason->text().toStdString();
                EXPECT_TRUE(reachable(*reason, *window));
            }
        }
    }
}

// The menu's keys also work while the user types into the device pane's form.
TEST_F(MainWindowWithControlTest, MenuKeysWorkWithTheFocusInTheForm) {
    selectProject(kPt101);
    QApplication::setActiveWindow(window.get());
    QLineEdit* upper = type("RangeUpper", QStringLiteral("38"), Qt::Key_Tab);
    ASSERT_NE(upper, nullptr);
    QWidget* focus = window->focusWidget();
    ASSERT_TRUE(window->control(IDC_PLUGINFRAME)->isAncestorOf(focus));

    QTest::keyClick(focus, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(host.printTarget.files.size(), 1U) << "Ctrl+P: File, Print";
    QTest::keyClick(window->focusWidget(), Qt::Key_F1);
    EXPECT_EQ(setup.services.helpFiles.size(), 1U) << "F1: Help, Contents";
    QTest::keyClick(window->focusWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(setup.services.openDialogs.size(), 1U) << "Ctrl+O: File, Open";
}

// Tab goes from the tree into the device pane and through it in the order the user reads it
// (top to bottom, left to right), and back to the tree.
TEST_F(MainWindowWithControlTest, TabFollowsTheLayoutOfTheWindow) {
    selectProject(kPt101);
    QApplication::setActiveWindow(window.get());
    QWidget* tree = window->control(IDC_PROJECT_TREE);
    QWidget* pane = window->control(IDC_PLUGINFRAME);
    for (const bool projectWindow : {false, true}) {
        SCOPED_TRACE(projectWindow ? "with the project window" : "without it");
        if (projectWindow)
            choose(ID_VIEW_PROJECTWINDOW);
        QCoreApplication::processEvents(); // laid out as shown
        tree->setFocus();
        std::vector<QWidget*> visited;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            if (window->focusWidget() == tree)
                break;
            visited.push_back(window->focusWidget());
        }
        ASSERT_EQ(window->focusWidget(), tree) << "Tab comes back to the tree";
        ASSERT_GE(visited.size(), 4u);
        if (projectWindow)
            EXPECT_EQ(visited.front()->objectName(), QStringLiteral("ProjectWindow"));
        else
            EXPECT_NE(qobject_cast<QTabBar*>(visited.front()), nullptr) << "the dialogs' tabs";
        const auto at = [this](const QWidget* widget) {
            return widget->mapTo(window.get(), QPoint(0, 0));
        };
        std::vector<QWidget*> reading = visited;
        std::stable_sort(reading.begin(), reading.end(), [&](QWidget* a, QWidget* b) {
            return std::pair(at(a).y(), at(a).x()) < std::pair(at(b).y(), at(b).x());
        });
        for (std::size_t i = 0; i < visited.size(); ++i) {
            EXPECT_TRUE(pane->isAncestorOf(visited[i])) << i;
            EXPECT_EQ(visited[i], reading[i])
                << i << ": " << visited[i]->objectName().toStdString() << " where "
                << reading[i]->objectName().toStdString() << " is read";
        }
    }
}

} // namespace
} // namespace calden::pluginframe
