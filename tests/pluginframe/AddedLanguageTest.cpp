// A language the program does not ship, added as nothing but a translation file (and the texts
// a device description brings in it): offered in Extras > Language under the name its file
// gives it, and once chosen there spoken by the main window, the plug-in frame and the form of
// a described device, whose numbers it writes as well.

#include <filesystem>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "pluginframe/PlugInFrameFactory.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "support/MainWindowFixture.h"

namespace calden::pluginframe {
namespace {

using ::testing::ElementsAre;

const std::filesystem::path kFixtures = CALDEN_SOURCE_DIR "/tests/data/language";

class AddedLanguageTest : public testing::Test, public calden::test::MainWindowFixture {
protected:
    AddedLanguageTest() {
        // The shipped files and the Italian one side by side.
        for (const char* code : {"en", "de", "fr"}) {
            const std::string name = std::string("TranslationFile_") + code + ".xml";
            std::filesystem::copy_file(CALDEN_SOURCE_DIR "/Translation/" + name,
                                       setup.translationDirectory + name);
        }
        std::filesystem::copy_file(kFixtures / "TranslationFile_it.xml",
                                   setup.translationDirectory + "TranslationFile_it.xml");
        setup.setTranslationPath(setup.translationDirectory);
        setProjectPath(host.projects.string() + "/");
        window =
            makeWindow(true, MakePlugInFrameFactory(host.servicesWith(classes, setup.services)));
        control = std::dynamic_pointer_cast<PlugInFrameControl>(window->plugInFrame().control);
    }

    std::vector<std::string> languageItems() const {
        std::vector<std::string> items;
        for (QAction* item : window->mainMenu().languageMenu()->actions())
            items.push_back(item->text().toStdString() + (item->isChecked() ? " *" : ""));
        return items;
    }
    // The item of Extras > Language named `name`, chosen as the user does.
    void chooseLanguage(const QString& name) const {
        for (QAction* item : window->mainMenu().languageMenu()->actions()) {
            if (item->text() == name) {
                item->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no language " << name.toStdString();
    }

    test::ControlHost host;
    std::unique_ptr<CCaldenDlg> window;
    std::shared_ptr<PlugInFrameControl> control;
};

TEST_F(AddedLanguageTest, IsOfferedAndSpokenByTheWindowTheFrameAndADescribedDevice) {
    EXPECT_THAT(languageItems(), ElementsAre("Deutsch", "English *", "Français", "Italiano"));
    chooseLanguage(QStringLiteral("Italiano"));

    // The main window.
    EXPECT_THAT(languageItems(), ElementsAre("Deutsch", "English", "Français", "Italiano *"));
    EXPECT_EQ(storedUserValue("CurrentLanguage"), 1040u);
    EXPECT_EQ(window->mainMenu().menu(0)->title(), QStringLiteral("&Archivio"));
    EXPECT_EQ(window->toolBarButton(ID_DEVICE_UPLOAD)->toolTip(),
              QStringLiteral("Leggi dal dispositivo"));
    // A text the file lacks keeps its English.
    EXPECT_EQ(window->menuAction(ID_FILE_OPEN)->text(), QStringLiteral("&Open..."));
    EXPECT_EQ(QLocale().language(), QLocale::Italian);

    // The plug-in frame: its project window and its messages, counted as the file says.
    QTreeWidget* projectWindow = control->widget()->projectWindow();
    EXPECT_EQ(projectWindow->headerItem()->text(0), QStringLiteral("Sigla"));
    EXPECT_EQ(projectWindow->headerItem()->text(1), QStringLiteral("Tipo di dispositivo"));
    std::filesystem::copy_file(kFixtures / "valve.xml", host.projects / "valve.xml");
    const std::string project = host.directory.write(
        "projects/Valve.pfr",
        R"(<PlugInFrameProject version="1"><Device tag="XV-1" type="Valve" address="0">)"
        R"(<Connection kind="ModbusTcp" host="127.0.0.1" port="502" unitId="1" )"
        R"(description="valve.xml"/></Device></PlugInFrameProject>)");
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(control->OpenProject(project, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(
        control->widget()->statusBar()->currentMessage(),
        QStringLiteral("Progetto %1 aperto: 1 dispositivo.").arg(QString::fromStdString(project)));

    // The described device's form: the description's Italian texts, Italian numbers.
    ASSERT_EQ(control->ExecuteFunction("XV-1", "OfflineParameters", &ok), S_OK);
    QWidget* form = control->widget()->dialogs()->currentWidget();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(control->widget()->dialogs()->tabText(0), QStringLiteral("XV-1 – Parametri offline"));
    auto* mode = form->findChild<QLabel*>(QStringLiteral("Mode.caption"));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->text().startsWith(QStringLiteral("Modo operativo")))
        << mode->text().toStdString();
    auto* choices = form->findChild<QComboBox*>(QStringLiteral("Mode"));
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->currentText(), QStringLiteral("Automatico"));
    auto* setpoint = form->findChild<QLabel*>(QStringLiteral("Setpoint.caption"));
    ASSERT_NE(setpoint, nullptr);
    EXPECT_TRUE(setpoint->text().startsWith(QStringLiteral("Valore di riferimento")))
        << setpoint->text().toStdString();
    auto* value = form->findChild<QLineEdit*>(QStringLiteral("Setpoint"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("12,5"));
}

} // namespace
} // namespace calden::pluginframe
