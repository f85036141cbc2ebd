/*
 * Follows a parameter set from the comparison of project and device, through the user's answer, to
 * what the device, the project and the status bar show afterwards. The fixture runs the control
 * over a simulated plant on a clock the tests advance by hand, and a scripted reviewer records
 * each review and gives the preset answer. A test therefore sets the answer first, starts the
 * command and then advances the clock so that the transfer can finish. The comparison and the
 * review dialog are also tested alone, without a control.
 */
#include "dtm/TransferReview.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "dtm/files/DeviceBackupFile.h"
#include "dtmui/TransferReviewDialog.h"
#include "links/simulated/SimulatedLink.h"
#include "pluginframe/PlugInFrameControl.h"
#include "support/ShippedDeviceTypes.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Direction = TransferReview::Direction;

// The names of the parameters a review marks as differing.
std::vector<std::string> differing(const TransferReview& review) {
    std::vector<std::string> names;
    for (const ParameterComparison& parameter : review.parameters) {
        if (parameter.differs())
            names.push_back(parameter.name);
    }
    return names;
}

// The result keeps the first set's order and puts parameters found only in the second set after
// it. Parameters are paired by name, so the second set listing RangeUpper before RangeLower
// changes nothing.
TEST(CompareParameterSets, ListsEveryParameterOfEitherSetAndMarksWhatDiffers) {
    const std::vector<ParameterComparison> compared =
        CompareParameterSets({{"RangeLower", "0"}, {"RangeUpper", "25"}, {"Colour", "red"}},
                             {{"RangeUpper", "30"}, {"RangeLower", "0"}, {"FailSafe", "Low"}});
    EXPECT_EQ(compared, (std::vector<ParameterComparison>{
                            {"RangeLower", "0", "0"},
                            {"RangeUpper", "25", "30"},
                            {"Colour", "red", std::nullopt},
                            {"FailSafe", std::nullopt, "Low"},
                        }));
    EXPECT_FALSE(compared[0].differs());
    // A parameter that one side lacks counts as differing, whatever value the other side holds.
    EXPECT_TRUE(compared[2].differs());
    EXPECT_TRUE(compared[3].differs());
}

class TransferReviewTest : public testing::Test {
protected:
    // The translation path is set and the translation class registered before Create(), so the
    // control finds both in place from the start.
    TransferReviewTest() {
        translations.setTranslationPath(CALDEN_SOURCE_DIR "/Translation/");
        RegisterTranslateObjClass(host.classes, translations.context());
        control = PlugInFrameControl::Create(host.services(), &parent);
    }

    // PT-102 open and online; its device was changed in the field to an upper range of 30.
    void openChangedDevice() {
        VARIANT_BOOL ok = VARIANT_FALSE;
        ASSERT_EQ(control->OpenProject(host.project("PT-102.pfr"), &ok), S_OK);
        ASSERT_EQ(ok, VARIANT_TRUE);
        DtmMessage refusal;
        // Written straight to the device, past the control, so the project keeps its 25 while the
        // device holds 30. Nearly all the differences the later reviews show start from this pair.
        ASSERT_TRUE(device().write({{"RangeUpper", "30"}}, &refusal));
        ASSERT_EQ(control->ExecuteFunction("", "Connect", &ok), S_OK);
        // Connecting needs time on the manual clock; the device is expected online only after this
        // advance.
        host.scheduler.advance(milliseconds{5000});
        ASSERT_TRUE(dtm().online());
    }
    SimulatedDevice& device() { return *host.plant.find("PT-102"); }
    DeviceDtm& dtm() { return *control->dtm("PT-102"); }
    // Gives the project's own value, not the device's. A name that is not in the set gives an
    // empty string, so a comparison with a real value fails instead of crashing.
    std::string offline(const std::string& name) {
        for (const DeviceParameter& parameter : dtm().device().parameters) {
            if (parameter.name == name)
                return parameter.value;
        }
        return {};
    }
    // The result is what the command reported, not whether parameters were taken over: a load the
    // user declines gives true, a declined store gives false.
    bool transfer(const char* command) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->ExecuteCommand(command, Variant(std::string("PT-102\n")), 0, &ok), S_OK);
        host.scheduler.advance(milliseconds{5000});
        return ok == VARIANT_TRUE;
    }
    std::string status() const {
        return control->widget()->statusBar()->currentMessage().toStdString();
    }
    // What the user does: the device's menu in the project window, then one of its items.
    void chooseFromDeviceMenu(const char* function) {
        QTreeWidget* window = control->widget()->projectWindow();
        // The rectangle is in viewport coordinates, which is why the event below goes to the
        // viewport and not to the tree itself.
        const QPoint at = window->visualItemRect(window->topLevelItem(0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->viewport()->mapToGlobal(at));
        QApplication::sendEvent(window->viewport(), &event);
        // sendEvent() returns only when the handler has finished, so the menu must open without
        // blocking to be found and clicked here.
        auto* menu = window->findChild<QMenu*>(QStringLiteral("deviceMenu"));
        ASSERT_NE(menu, nullptr);
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(function));
        ASSERT_NE(action, nullptr);
        // A click on a disabled item would do nothing, and the test would fail later with a less
        // telling message.
        ASSERT_TRUE(action->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Members are destroyed in reverse order: this fixture's hold on the control goes first, then
    // the parent widget, and the host whose services the control was given goes last.
    test::ControlHost host;
    calden::test::TranslationSetup translations;
    QWidget parent;
    std::shared_ptr<PlugInFrameControl> control;
};

TEST_F(TransferReviewTest, LoadShowsTheDifferencesAndTakesTheDeviceSetOnlyWhenConfirmed) {
    openChangedDevice();
    host.reviewer.answer = false;
    ASSERT_TRUE(transfer("Upload"));
    ASSERT_EQ(host.reviewer.reviews.size(), 1U);
    const TransferReview& review = host.reviewer.reviews[0];
    EXPECT_EQ(review.direction, Direction::Load);
    EXPECT_FALSE(review.loopWarning);
    EXPECT_THAT(differing(review), ElementsAre("RangeUpper"));
    // Declining leaves the project at 25 although the device's 30 has been read, and the project
    // is not marked as modified.
    EXPECT_EQ(offline("RangeUpper"), "25");
    EXPECT_FALSE(dtm().modified());
    EXPECT_EQ(status(), "PT-102: Loading cancelled. The project keeps its parameters.");

    host.reviewer.answer = true;
    ASSERT_TRUE(transfer("Upload"));
    EXPECT_EQ(offline("RangeUpper"), "30");
    EXPECT_TRUE(dtm().modified());
    // What the first read found stays the set as found.
    ASSERT_TRUE(dtm().asFound().has_value());
    EXPECT_EQ(*dtm().asFound(), device().parameters());

    // Nothing left to compare: no question.
    ASSERT_TRUE(transfer("Upload"));
    // Still two, one declined and one confirmed: the third load found 30 on both sides.
    EXPECT_EQ(host.reviewer.reviews.size(), 2U);
    EXPECT_EQ(status(),
              "PT-102: the device holds the project's parameters, so there is nothing to load.");
}

TEST_F(TransferReviewTest, StoreWritesOnlyWhatTheUserSawAndConfirmed) {
    openChangedDevice();
    // Adds a second difference, this one made in the project: 4.5 against the device's 1.0. The
    // review lists it together with the field change to RangeUpper.
    dtm().setParameter("DampingTime", "4.5");
    host.reviewer.answer = false;
    EXPECT_FALSE(transfer("Download"));
    ASSERT_EQ(host.reviewer.reviews.size(), 1U);
    EXPECT_EQ(host.reviewer.reviews[0].direction, Direction::Store);
    EXPECT_TRUE(host.reviewer.reviews[0].loopWarning);
    EXPECT_THAT(differing(host.reviewer.reviews[0]), ElementsAre("RangeUpper", "DampingTime"));
    EXPECT_EQ(device().parameterValue("RangeUpper"), "30");
    EXPECT_EQ(device().parameterValue("DampingTime"), "1.0");
    // The flag is clear even though openChangedDevice() has already written to the device
    // directly.
    EXPECT_FALSE(device().diagnostics.configurationChanged);
    EXPECT_EQ(status(), "PT-102: Storing cancelled. Nothing was written to the device.");

    host.reviewer.answer = true;
    EXPECT_TRUE(transfer("Download"));
    // Storing overwrites the change made in the field: 30 goes back to the project's 25.
    EXPECT_EQ(device().parameterValue("RangeUpper"), "25");
    EXPECT_EQ(device().parameterValue("DampingTime"), "4.5");
    EXPECT_EQ(device().lastConfigured, "2026-03-02");
    EXPECT_EQ(dtm().identity()->lastConfigured, "2026-03-02"); // shown dated at once
    EXPECT_EQ(dtm().asLeft(), device().parameters());

    // The device holds the set now: nothing to ask, nothing written, and that is no failure.
    EXPECT_TRUE(transfer("Download"));
    EXPECT_EQ(host.reviewer.reviews.size(), 2U);
    EXPECT_EQ(status(),
              "PT-102: the device already holds these parameters, so nothing was written.");
}

TEST_F(TransferReviewTest, WriteProtectedDeviceIsRefusedBeforeAnythingIsAsked) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(control->OpenProject(host.project("PT-102.pfr"), &ok), S_OK);
    // Set before connecting, so the device is already protected when the control first reaches it.
    device().writeProtected = true;
    control->ExecuteFunction("", "Connect", &ok);
    host.scheduler.advance(milliseconds{5000});
    // Project and device both hold 25 until here. Without this edit the sets would be equal and
    // there would be nothing to store, protected or not.
    dtm().setParameter("RangeUpper", "20");
    EXPECT_FALSE(transfer("Download"));
    EXPECT_THAT(host.reviewer.reviews, IsEmpty());
    EXPECT_EQ(device().parameterValue("RangeUpper"), "25");
    EXPECT_THAT(status(), HasSubstr("PT-102: Nothing was written. The device is write-protected."));
}

TEST_F(TransferReviewTest, ClosingDuringALoadTheUserDeclinedKeepsTheProjectsSet) {
    openChangedDevice();
    host.reviewer.answer = false;
    VARIANT_BOOL ok = VARIANT_FALSE;
    control->ExecuteCommand("Upload", Variant(std::string("PT-102\n")), 0, &ok);
    // One transfer step, not the five seconds transfer() would advance, so the load is still under
    // way when the project is closed.
    host.scheduler.advance(SimulatedLink::kTransferStep);
    ASSERT_EQ(control->CloseProject(&ok), S_OK);
    ASSERT_EQ(host.reviewer.reviews.size(), 1U);
    ASSERT_EQ(host.user.messages.size(), 1U);
    EXPECT_THAT(host.user.messages[0].text, HasSubstr("The parameters read were not taken"));
    ProjectData saved;
    DtmMessage reason;
    ASSERT_TRUE(ReadProjectData(host.project("PT-102.pfr"), &saved, &reason));
    // Read back from the file on disk, which must hold the project's 25 and not the 30 the load
    // found.
    EXPECT_EQ(saved.devices.at(0).parameters.at(1), (DeviceParameter{"RangeUpper", "25"}));
}

TEST_F(TransferReviewTest, ABackupFromTheDeviceMenuRestoresTheDeviceAfterItsReview) {
    openChangedDevice();
    const std::string file = host.directory.path() + "/PT-102.dcfg";
    // Queued before the menu click, because the file dialog is answered while the click is being
    // handled.
    host.user.saveAnswers.push_back(file);
    chooseFromDeviceMenu("BackupConfiguration");
    EXPECT_EQ(status(), "PT-102: the device's configuration was saved in " + file + ".");
    DeviceBackup backup;
    DtmMessage reason;
    ASSERT_TRUE(ReadDeviceBackup(file, &backup, &reason)) << reason.id;
    EXPECT_EQ(backup.device.parameters, device().parameters());
    EXPECT_EQ(backup.identity.serialNumber, device().identity().serialNumber);
    // The time ends in 05 because openChangedDevice() advanced the clock by 5000 ms and making the
    // backup advances it no further.
    EXPECT_EQ(backup.savedAt, "2026-03-02T08:00:05Z");

    // Someone changes the device; the backup puts it back, the project's own set untouched.
    ASSERT_TRUE(device().write({{"RangeUpper", "44"}, {"FailSafe", "Low"}}, &reason));
    host.user.openAnswers.push_back(file);
    chooseFromDeviceMenu("RestoreConfiguration");
    host.scheduler.advance(milliseconds{5000});
    // No answer is set in this test, so it relies on the reviewer confirming by default.
    ASSERT_EQ(host.reviewer.reviews.size(), 1U);
    EXPECT_EQ(host.reviewer.reviews[0].direction, Direction::Restore);
    EXPECT_THAT(differing(host.reviewer.reviews[0]), ElementsAre("RangeUpper", "FailSafe"));
    EXPECT_EQ(device().parameters(), backup.device.parameters);
    EXPECT_EQ(offline("RangeUpper"), "25");
    EXPECT_THAT(status(), HasSubstr("PT-102: The backup was restored to the device."));
}

TEST_F(TransferReviewTest, ABackupThatDoesNotFitIsRefusedWithItsReason) {
    openChangedDevice();
    // Well formed and readable, but taken from another device type, so it is refused only when
    // compared with PT-102. The two files below already fail while being read, and their messages
    // carry no device tag.
    const std::string flow = host.directory.write(
        "flow.dcfg", R"(<DeviceBackup version="1"><Device tag="FT-1" type="FlowMeter" address="3">)"
                     R"(<Parameter name="RangeUpper" value="9"/></Device></DeviceBackup>)");
    const std::string broken = host.directory.write("broken.dcfg", "<DeviceBackup>");
    const std::string other = host.directory.write("other.dcfg", "<PlugInFrameProject/>");
    const struct {
        std::string file;
        std::string told;
    } cases[] = {
        {flow, "PT-102: The backup " + flow +
                   " was taken from a device of type Flow meter and cannot be restored to this "
                   "device of type Pressure transmitter."},
        {broken, "The backup " + broken + " cannot be read. The file is not a valid XML file"},
        {other, "The backup " + other +
                    " cannot be read. The file is not a backup of a device configuration."},
    };
    for (const auto& c : cases) {
        host.user.openAnswers.push_back(c.file);
        // Starts as true so that the false expected below must have been written by the call. A
        // refused backup still returns S_OK; only this flag and the status bar tell of it.
        VARIANT_BOOL ok = VARIANT_TRUE;
        ASSERT_EQ(control->ExecuteFunction("PT-102", PlugInFrameControl::kRestoreFunction, &ok),
                  S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE) << c.file;
        EXPECT_THAT(status(), HasSubstr(c.told));
    }
    EXPECT_THAT(host.reviewer.reviews, IsEmpty());
    // Still the 30 written by openChangedDevice(), so neither the flow meter's 9 nor the project's
    // 25 reached the device.
    EXPECT_EQ(device().parameterValue("RangeUpper"), "30");
}

TEST(TransferReviewDialog, AWriteIsConfirmedOnlyOnceTheLoopIsInManual) {
    TransferReview review;
    review.direction = Direction::Store;
    review.tag = "PT-102";
    review.deviceType = calden::test::ShippedDeviceType("PressureTransmitter");
    // The first set fills the source column and the second the device column. One of the three
    // pairs is equal, so that an unmarked row is covered too.
    review.parameters =
        CompareParameterSets({{"RangeUpper", "25"}, {"PressureUnit", "bar"}, {"Damping", "On"}},
                             {{"RangeUpper", "30"}, {"PressureUnit", "bar"}, {"Damping", "Off"}});
    review.loopWarning = true;
    TransferReviewDialog dialog(review, DtmTexts());
    dialog.show();

    const auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("parameters"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    // The unit is not part of the value: "25" is shown as "25 bar" using the PressureUnit of the
    // same set.
    EXPECT_EQ(table->item(0, TransferReviewDialog::SourceColumn)->text(), QStringLiteral("25 bar"));
    EXPECT_EQ(table->item(0, TransferReviewDialog::DeviceColumn)->text(), QStringLiteral("30 bar"));
    EXPECT_EQ(table->item(2, TransferReviewDialog::DeviceColumn)->text(), QStringLiteral("Off"));
    for (const int row : {0, 2})
        EXPECT_EQ(table->item(row, TransferReviewDialog::MarkColumn)->text(), QStringLiteral("≠"));
    EXPECT_EQ(table->item(1, TransferReviewDialog::MarkColumn)->text(), QString());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("summary"))->text(),
              QStringLiteral("2 parameters differ."));

    auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("confirm"));
    auto* loop = dialog.findChild<QCheckBox*>(QStringLiteral("loopInManual"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(loop, nullptr);
    // With loopWarning set, confirming stays locked until the user ticks the box.
    EXPECT_FALSE(confirm->isEnabled());
    // Clicks near the left edge, where the box itself is drawn, since a check box ignores clicks
    // beyond its indicator and label.
    QTest::mouseClick(loop, Qt::LeftButton, {}, QPoint(8, loop->height() / 2));
    EXPECT_TRUE(confirm->isEnabled());
    // Enter pressed out of habit cancels: nothing is written by it.
    const QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Confirm is enabled by now, so a Return key that still rejects shows that confirming is not
    // the dialog's default action.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace calden::pluginframe
