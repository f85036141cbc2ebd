/*
 * Tests the about box and the help command at three levels. The box is first built alone, without
 * a translator or with one fed from a small generated translation file. It is then reached through
 * the main window's menu with recording services, which keep help files, cursors and messages for
 * checking. The last test swaps in the real Qt services and follows the help window through a
 * change of language.
 */
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "localization/TranslationInterfaces.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "platform/HelpWindow.h"
#include "platform/QtUserServices.h"
#include "support/MainWindowFixture.h"
#include "support/TranslationSetup.h"
#include "uitranslation/CAboutDlg.h"

namespace calden {
namespace {

using ::testing::ElementsAre;

const QString kBuiltInTitle = QStringLiteral("About Calden");
const QString kBuiltInInfo = QStringLiteral("Calden Version " CALDEN_VERSION);
// Starts with a line feed because it is appended to an information text, translated or not.
const QString kVersionLine = QStringLiteral("\nVersion " CALDEN_VERSION);

QString text(const QLabel* label) {
    return label->text();
}

// The colour in the middle of the icon control's picture.
QColor iconCentre(const CAboutDlg& box) {
    // The middle pixel is enough to recognise the test picture, a square filled with one colour:
    // at 32 by 32 this reads pixel (16, 16).
    const QImage image = box.iconControl()->pixmap().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The controls are found by their numbers, as the rest of the program finds them.
TEST(AboutBoxTest, ControlsCarryTheirNumbers) {
    CAboutDlg box(nullptr, std::nullopt);
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("1005")), box.iconControl());
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("1006")), box.infoControl());
    EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("1")), box.okButton());
    EXPECT_TRUE(box.okButton()->isDefault());
}

// A translation directory by itself changes nothing: with a null translator the built-in texts and
// icon stay, even though the directory given is the program's real one.
TEST(AboutBoxTest, WithoutTranslatorKeepsBuiltInTexts) {
    CAboutDlg box(nullptr, std::string(CALDEN_SOURCE_DIR) + "/Translation/");
    EXPECT_EQ(box.windowTitle(), kBuiltInTitle);
    EXPECT_EQ(text(box.infoControl()), kBuiltInInfo);
    EXPECT_EQ(box.okButton()->text(), QStringLiteral("OK"));
    EXPECT_FALSE(box.iconControl()->isHidden());
    EXPECT_FALSE(box.iconControl()->pixmap().isNull()) << "the program's own icon";
}

// click() works on a box that was never shown, so no event loop is needed here.
TEST(AboutBoxTest, OkButtonClosesTheBox) {
    CAboutDlg box(nullptr, std::nullopt);
    box.okButton()->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// A translation set of one language whose About item has the given content.
struct TranslatedBoxCase {
    const char* name;
    const char* aboutItem; // the content of the About entry; null for no About entry
    QString title;
    QString info;
    QString ok;
    bool iconShown;
    bool iconFromTranslation; // the red square written into the translation directory
};

// Each case runs through the one test below with its own translation directory, so no file is left
// over from another case.
class TranslatedAboutBoxTest : public testing::TestWithParam<TranslatedBoxCase> {};

TEST_P(TranslatedAboutBoxTest, AppliesUsableItemsOnly) {
    const TranslatedBoxCase& c = GetParam();
    test::TranslationSetup setup;
    std::string about;
    // A null aboutItem leaves the list without an About element, which differs from an About
    // element whose entries are empty; both have a case below.
    if (c.aboutItem != nullptr)
        about =
            std::string("<ActiveX classname=\"About\" id=\"About\">") + c.aboutItem + "</ActiveX>";
    setup.writeFile("TranslationFile_en.xml",
                    R"(<?xml version="1.0" encoding="UTF-8"?>
<localization>
  <general><languages><language lcid="1033" code="en">English</language></languages></general>
  <ActiveXList>)" + about +
                        R"(</ActiveXList>
</localization>
)");
    // Red marks the picture as the one from the translation directory, which iconCentre can then
    // tell from the program's own icon.
    setup.writeFile("Red.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32">
<rect width="32" height="32" fill="#ff0000"/></svg>)");
    // Created after both files are written, so they are in place whenever the translator or the
    // box reads them.
    std::shared_ptr<IZetFdtTranslation> translator = setup.create();

    CAboutDlg box(translator, setup.translationDirectory);

    EXPECT_EQ(box.windowTitle(), c.title);
    EXPECT_EQ(text(box.infoControl()), c.info);
    EXPECT_EQ(box.okButton()->text(), c.ok);
    EXPECT_EQ(box.iconControl()->isHidden(), !c.iconShown);
    if (c.iconShown) {
        // Compares two truth values, so it checks both directions: a translated icon must be red
        // in the middle, and the built-in icon must not be.
        EXPECT_EQ(iconCentre(box) == QColor(Qt::red), c.iconFromTranslation);
    }
    EXPECT_EQ(box.aboutTranslator, translator) << "the box holds its own reference";
}

// The macros expand to plain string literals, which the compiler joins when they stand side by
// side without commas; several entries thus form one aboutItem. ITEM("Version", "Versie") becomes
// <Version><locale code="en">Versie</locale></Version>.
#define ITEM(name, text) "<" name "><locale code=\"en\">" text "</locale></" name ">"
#define CONTROL(name, text)                                                                        \
    "<Control name=\"" name "\"><Text><locale code=\"en\">" text "</locale></Text></Control>"

// Case names become part of the test names, so they must be unique and free of spaces and
// punctuation. In AllItems the entities &#10; and &lt; arrive as a line feed and "<", and
// kVersionLine follows. A translated word replaces "Version" in that last line, giving "Versie"
// before the number, while an empty word falls back to "Version".
INSTANTIATE_TEST_SUITE_P(
    Items, TranslatedAboutBoxTest,
    testing::Values(
        TranslatedBoxCase{
            "AllItems",
            ITEM("Title", "Calden Info") CONTROL("IDC_About_Icon", "Red.svg")
                CONTROL("IDC_About_Info", "Line one&#10;Line &lt;two&gt;") CONTROL("IDOK", "Close"),
            QStringLiteral("Calden Info"), QStringLiteral("Line one\nLine <two>") + kVersionLine,
            QStringLiteral("Close"), true, true},
        TranslatedBoxCase{"VersionWordTranslated",
                          ITEM("Version", "Versie") CONTROL("IDC_About_Info", "Over Calden"),
                          kBuiltInTitle, QStringLiteral("Over Calden\nVersie " CALDEN_VERSION),
                          QStringLiteral("OK"), true, false},
        TranslatedBoxCase{"VersionWordEmpty",
                          ITEM("Version", "") CONTROL("IDC_About_Info", "Over Calden"),
                          kBuiltInTitle, QStringLiteral("Over Calden") + kVersionLine,
                          QStringLiteral("OK"), true, false},
        TranslatedBoxCase{"IconFileMissingHidesThePicture",
                          ITEM("Title", "Calden Info") CONTROL("IDC_About_Icon", "Missing.svg")
                              CONTROL("IDC_About_Info", "Info") CONTROL("IDOK", "Close"),
                          QStringLiteral("Calden Info"), QStringLiteral("Info") + kVersionLine,
                          QStringLiteral("Close"), false, false},
        TranslatedBoxCase{"IconFileNotAPicture",
                          CONTROL("IDC_About_Icon", "TranslationFile_en.xml"), kBuiltInTitle,
                          kBuiltInInfo, QStringLiteral("OK"), false, false},
        TranslatedBoxCase{"EmptyTextsKeepBuiltIns",
                          ITEM("Title", "") CONTROL("IDC_About_Icon", "")
                              CONTROL("IDC_About_Info", "") CONTROL("IDOK", ""),
                          kBuiltInTitle, kBuiltInInfo, QStringLiteral("OK"), true, false},
        TranslatedBoxCase{"NoAboutEntry", nullptr, kBuiltInTitle, kBuiltInInfo,
                          QStringLiteral("OK"), true, false}),
    [](const testing::TestParamInfo<TranslatedBoxCase>& caseInfo) { return caseInfo.param.name; });

#undef ITEM
#undef CONTROL

// The window is made from the fixture and uses its services, so fixture must stay declared first:
// it is then built before the window and destroyed after it.
class AboutAndHelpTest : public testing::Test {
protected:
    AboutAndHelpTest() : window(fixture.makeWindow()) {}

    test::RecordingUserServices& services() { return fixture.setup.services; }

    test::MainWindowFixture fixture;
    std::unique_ptr<CCaldenDlg> window;
};

// What Help, About shows, read while the box is open; its OK button then ends it.
struct ShownAboutBox {
    QString title;
    QString info;
    QString ok;
    bool iconShown = false;
    bool ownedByTheWindow = false;
    bool withTheWindowsTranslator = false;
};

// Switches the language through the menu before each request, so the second round also shows that
// a new box follows a change made while the program runs.
TEST_F(AboutAndHelpTest, AboutBoxFromTheMenuShowsTheCurrentLanguageAndTheVersion) {
    struct Case {
        const char* name;
        int languageItem; // position in Extras, Language
        QString title;
        QString info;
        QString ok;
    };
    // The positions follow the order of the menu, where German stands at 0 and English at 1.
    const Case cases[] = {
        {"English", 1, QStringLiteral("About Calden"),
         QStringLiteral("Calden\nFrame application for configuring field devices") + kVersionLine,
         QStringLiteral("OK")},
        {"German", 0, QStringLiteral("Info über Calden"),
         QStringLiteral("Calden\nRahmenapplikation zur Konfiguration von Feldgeräten") +
             kVersionLine,
         QStringLiteral("OK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->mainMenu().languageMenu()->actions().at(c.languageItem)->trigger();
        // Stays empty when the timer finds no about box, which the assertion after the menu call
        // reports.
        std::optional<ShownAboutBox> shown;
        // Runs inside the box's own loop, as soon as the box is shown.
        QTimer::singleShot(0, window.get(), [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<CAboutDlg*>(modal)) {
                // The values are copied out in the order of the struct's fields, so the checks
                // below do not touch the box after its loop has ended.
                shown = ShownAboutBox{box->windowTitle(),
                                      text(box->infoControl()),
                                      box->okButton()->text(),
                                      !box->iconControl()->isHidden(),
                                      box->parentWidget() == window.get(),
                                      box->aboutTranslator == window->translator};
                // Ends the box's loop; without it the menu call below would not return.
                QTest::mouseClick(box->okButton(), Qt::LeftButton);
            } else if (modal != nullptr) {
                // Some other modal window is closed too, so that the test fails at the assertion
                // instead of hanging.
                modal->close();
            }
        });

        // The timer has to be started before this call, which comes back after the box is closed.
        window->menuAction(ID_APP_ABOUT)->trigger();

        ASSERT_TRUE(shown.has_value()) << "Help, About showed no about box";
        EXPECT_EQ(shown->title, c.title);
        EXPECT_EQ(shown->info, c.info);
        EXPECT_EQ(shown->ok, c.ok);
        EXPECT_TRUE(shown->iconShown);
        EXPECT_TRUE(shown->ownedByTheWindow);
        EXPECT_TRUE(shown->withTheWindowsTranslator);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "OK ended the box";
    }
}

TEST_F(AboutAndHelpTest, AboutBoxGetsTheTranslationDirectory) {
    const std::unique_ptr<CAboutDlg> box = window->makeAboutBox();
    EXPECT_EQ(box->aboutTranslationPath, std::string(CALDEN_SOURCE_DIR) + "/Translation/");
}

// The translator is taken away before the box is made, because the box receives it on
// construction.
TEST_F(AboutAndHelpTest, AboutBoxWithoutWindowTranslatorShowsBuiltInTexts) {
    window->translator.reset();
    const std::unique_ptr<CAboutDlg> box = window->makeAboutBox();
    EXPECT_EQ(box->aboutTranslator, nullptr);
    EXPECT_EQ(box->windowTitle(), kBuiltInTitle);
    EXPECT_EQ(text(box->infoControl()), kBuiltInInfo);
}

// Help, Contents and F1 reach the same command.
TEST_F(AboutAndHelpTest, HelpOpensTheHelpFileInForceAtTheRequest) {
    const std::vector<std::pair<const char*, std::function<void()>>> requests = {
        {"Help, Contents", [this] { window->menuAction(ID_HELP_CONTENTS)->trigger(); }},
        {"F1",
         [this] {
             // The key is the item's shortcut: typed into the active window.
             QApplication::setActiveWindow(window.get());
             QTest::keyClick(window->focusWidget(), Qt::Key_F1);
         }},
    };
    // The recorded lists are emptied in each round; otherwise the second round would find two help
    // files and four cursor changes where one and two are expected.
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        services().helpFiles.clear();
        services().cursors.clear();
        services().messages.clear();
        // Set right before the request, so the check proves that the path is read at that moment
        // and passed on unchanged.
        window->helpFilePath() = "help/Calden_de.html"; // relative: left to the current directory

        request();

        EXPECT_THAT(services().helpFiles, ElementsAre("help/Calden_de.html"));
        EXPECT_THAT(services().cursors, ElementsAre(CursorShape::Wait, CursorShape::Arrow));
        EXPECT_TRUE(services().messages.empty());
    }
}

// With helpOpens off, the recording services report that the viewer failed. The file is still
// recorded as requested, and the user gets a single warning owned by the window.
TEST_F(AboutAndHelpTest, FailingViewerShowsOneMessage) {
    services().helpOpens = false;
    services().messages.clear();
    const std::string path = window->helpFilePath();

    window->OnHelpContents();

    EXPECT_THAT(services().helpFiles, ElementsAre(path));
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(services().messages.size(), 1u);
    const MessageRequest& message = services().messages.front();
    EXPECT_EQ(message.text, "Failed to launch help.");
    EXPECT_EQ(message.caption, "Calden");
    EXPECT_EQ(message.owner, window.get());
    EXPECT_EQ(message.buttons, MessageButtons::Ok);
    EXPECT_EQ(message.icon, MessageIcon::Warning);
}

// A normal request sets the wait cursor and then the arrow. During a device command that arrow
// would end the busy display too early, so help must leave the cursor alone.
TEST_F(AboutAndHelpTest, HelpDuringDeviceCommandKeepsTheBusyCursor) {
    window->BeginBusy();
    // Cleared after BeginBusy, so that cursor changes made by BeginBusy itself do not count.
    services().cursors.clear();
    window->OnHelpContents();
    EXPECT_TRUE(services().cursors.empty());
    EXPECT_EQ(services().helpFiles.size(), 1u);
    window->EndBusy();
}

// The program's own help window, reached the user's way with the real services: Help, Contents
// in English; then German from the Languages menu and F1 typed into the project tree.
TEST(HelpWindowOfTheMainWindowTest, ShowsThePageOfTheCurrentLanguageInOneWindow) {
    test::MainWindowFixture fixture;
    QtUserServices services; // outlives the window, which uses it
    // Built by hand so that the window gets the real services in place of the recording ones. The
    // factory captures fixture by reference, which holds because the window is declared last and
    // destroyed first.
    auto window = std::make_unique<CCaldenDlg>(MainWindowEnvironment{
        fixture.setup.settings, services, fixture.classes,
        [&fixture](QWidget* parent) { return fixture.frame->frame(parent); }});
    window->OnInitDialog();
    window->show();
    const std::string translation = std::string(CALDEN_SOURCE_DIR) + "/Translation/";

    window->menuAction(ID_HELP_CONTENTS)->trigger();

    // The pointer is kept to compare it with the window that serves the second request.
    HelpWindow* help = services.helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Calden Help"));
    EXPECT_EQ(help->browser()->source().toLocalFile().toStdString(),
              translation + "Calden_en.html");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";

    // Closed first, so that being visible further down proves that F1 showed the window again.
    help->close();
    window->mainMenu().languageMenu()->actions().at(0)->trigger(); // Deutsch
    auto* tree = window->control(IDC_PROJECT_TREE);
    // The window is made active and the tree focused before the key is typed, since Qt matches a
    // shortcut against the active window.
    QApplication::setActiveWindow(window.get());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F1);

    EXPECT_EQ(services.helpWindow(), help) << "one window serves every request";
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Calden-Hilfe"));
    EXPECT_EQ(help->browser()->source().toLocalFile().toStdString(),
              translation + "Calden_de.html");
    // Looks for words of the German page itself, as the source address alone would not show that
    // its content was loaded.
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Das Hauptfenster")));
}

} // namespace
} // namespace calden
