/*
 * Switches the main window between languages and checks everything that has to follow: menus, tool
 * tips, project tree, Qt's own texts and locale, the calls to the frame and the stored choice.
 * Tests choose a language by its position in the menu and then compare the window's state with the
 * stored CurrentLanguage, which can differ when a choice takes effect but is not kept. Catalogue
 * and translation files have to be in place before the window is made. The stored value outlives a
 * window, and the default locale belongs to the whole process, so the order of closing and
 * reopening matters.
 */
#include <filesystem>

#include <QAction>
#include <QCoreApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidgetItemIterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "support/MainWindowFixture.h"
#include "support/ReadOnlyDirectory.h"

namespace calden {
namespace {

using ::testing::ElementsAre;

// There is no shared window here: some tests must first set a project or translation path, and one
// closes its window and starts a second on the same settings.
class LanguageTest : public testing::Test, public test::MainWindowFixture {
protected:
    // Reads the settings and not the window, so a test can tell a language that is merely shown
    // from one that is kept for the next start.
    std::optional<std::uint32_t> storedLanguage() { return storedUserValue("CurrentLanguage"); }
    // Gives one line per menu item, made of command number, text and a star for the check mark,
    // such as "40001 English *". Comparing the whole list also catches a second mark or a missing
    // one.
    static std::vector<std::string> languageItems(CCaldenDlg& window) {
        std::vector<std::string> items;
        for (QAction* item : window.mainMenu().languageMenu()->actions())
            items.push_back(std::to_string(item->property("command").toInt()) + " " +
                            item->text().toStdString() + (item->isChecked() ? " *" : ""));
        return items;
    }
    // The item at `position` of Extras, Language, chosen as the user does.
    static void chooseLanguage(CCaldenDlg& window, int position) {
        // With the translation the program ships, 0 is Deutsch, 1 English and 2 Français; a test
        // with its own translation file has other positions.
        window.mainMenu().languageMenu()->actions().at(position)->trigger();
    }
    // Counts top-level rows only, and the row must exist. Row 0 is the entry for no project, so
    // the first class is row 1.
    static QString tree(CCaldenDlg& window, int row) {
        return static_cast<QTreeWidget*>(window.control(IDC_PROJECT_TREE))
            ->topLevelItem(row)
            ->text(0);
    }
};

// The items follow the language identifiers 1031, 1033 and 1036, so English is second and gets
// ID_LANGUAGE_FIRST + 1, or 40001. It is stored although nobody has chosen it yet.
TEST_F(LanguageTest, FirstStartOffersTheLanguagesByIdentifierAndStoresEnglish) {
    auto window = makeWindow();
    EXPECT_THAT(languageItems(*window),
                ElementsAre("40000 Deutsch", "40001 English *", "40002 Français"));
    EXPECT_EQ(storedLanguage(), 1033u);
    EXPECT_EQ(window->language.checkedLanguageCommand, ID_LANGUAGE_FIRST + 1);
    EXPECT_EQ(window->toolBarButton(ID_DEVICE_UPLOAD)->toolTip(),
              QStringLiteral("Load from device"));
}

TEST_F(LanguageTest, ChoosingGermanTranslatesTheWholeWindowAndIsKept) {
    auto window = makeWindow();
    // The start tells the frame a language too; only the calls of the choice are to be compared.
    frame->calls.clear();
    chooseLanguage(*window, 0);

    EXPECT_EQ(storedLanguage(), 1031u);
    EXPECT_EQ(window->language.currentLcid, 1031u);
    EXPECT_THAT(frame->calls,
                ElementsAre("OnLanguageChanged(1031)", "ExecuteCommand(SetLanguage,1031)"));
    EXPECT_EQ(window->mainMenu().menu(0)->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(window->menuAction(ID_FILE_OPEN)->text(), QStringLiteral("Ö&ffnen…"));
    EXPECT_EQ(window->toolBarButton(ID_DEVICE_UPLOAD)->toolTip(),
              QStringLiteral("Aus dem Gerät lesen"));
    EXPECT_THAT(languageItems(*window),
                ElementsAre("40000 Deutsch *", "40001 English", "40002 Français"));
    EXPECT_EQ(tree(*window, 1), QStringLiteral("Druckmessumformer"));
    EXPECT_EQ(window->helpFilePath(),
              std::string(CALDEN_SOURCE_DIR) + "/Translation/Calden_de.html");
    // Qt's own dialogs speak German too, and write dates, sizes and numbers as German does.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
    // Going through French and English shows that Qt's texts and locale are replaced each time.
    // The round ends in German, because the next step chooses the current language again.
    chooseLanguage(*window, 2);
    EXPECT_EQ(QLocale().language(), QLocale::French);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Folder"), QStringLiteral("Dossier"));
    chooseLanguage(*window, 1);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    chooseLanguage(*window, 0);

    // The same language again: translated and told again.
    frame->calls.clear();
    // Triggering an item that is already checked must not take its mark away, and the frame is
    // told again although the identifier stays 1031.
    chooseLanguage(*window, 0);
    EXPECT_THAT(languageItems(*window),
                ElementsAre("40000 Deutsch *", "40001 English", "40002 Français"));
    EXPECT_THAT(frame->calls,
                ElementsAre("OnLanguageChanged(1031)", "ExecuteCommand(SetLanguage,1031)"));

    // The next start is German; the window gives the locale back as it goes.
    window.reset();
    EXPECT_NE(QLocale().language(), QLocale::German);
    auto next = makeWindow();
    EXPECT_EQ(next->language.currentLcid, 1031u);
    EXPECT_EQ(next->mainMenu().menu(0)->title(), QStringLiteral("&Datei"));
}

// A project outside any class stands at the top level under its name in every language. A
// project in a backslash folder follows the language; the folder keeps its label.
TEST_F(LanguageTest, AProjectOutsideAnyClassKeepsItsNameInEveryLanguage) {
    // Has to come before makeWindow, so that the window starts with this catalogue.
    setProjectPath(test::kRulesCatalogue);
    auto window = makeWindow();
    // Lists the tree from top to bottom, with two spaces before any item that has a parent. "Test
    // bench" without the spaces therefore stands at the top level.
    const auto labels = [&window] {
        std::vector<std::string> lines;
        auto* tree = static_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            lines.push_back(((*it)->parent() != nullptr ? "  " : "") +
                            (*it)->text(0).toStdString());
        return lines;
    };
    struct Case {
        int position; // in Extras, Language
        std::vector<std::string> tree;
    };
    const Case cases[] = {
        {0,
         {"Kein Projekt", "Druckmessumformer", "  PT-101 Kesselspeisepumpe", "Test bench",
          "Service", "  Ersatz-Messumformer"}},
        {2,
         {"Aucun projet", "Transmetteurs de pression", "  PT-101 Pompe alimentaire", "Test bench",
          "Service", "  Transmetteur de rechange"}},
        {1,
         {"No Project", "Pressure transmitters", "  PT-101 Boiler feed pump", "Test bench",
          "Service", "  Spare transmitter"}},
    };
    // One window goes through all the cases, so a label that was not translated again would still
    // show the language before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        chooseLanguage(*window, c.position);
        EXPECT_EQ(labels(), c.tree);
    }
}

// On a read-only settings folder the choice cannot be kept for the next start: the user is told
// once, in the language just chosen, and the stored choice stays as it was.
TEST_F(LanguageTest, AChoiceThatCannotBeStoredIsToldOnce) {
    // Made while the folder can still be written, so the first start stores 1033; that is the
    // value expected at the end.
    auto window = makeWindow();
    const std::string settingsFile = setup.settings.locations().userFile;
    const test::ReadOnlyDirectory readOnly(std::filesystem::path(settingsFile).parent_path());
    // Some accounts may write in spite of the permissions; then no storing fails and there is
    // nothing to test.
    if (!readOnly.refusesWrites())
        GTEST_SKIP() << "the settings folder cannot be made read-only here";
    setup.services.messages.clear();

    // Three attempts to store follow, and one message is expected. The first one fails after the
    // change to German, so the text is German although the window ends up in French.
    chooseLanguage(*window, 0);                  // Deutsch
    chooseLanguage(*window, 2);                  // Français
    test::selectItem(*window, kProjectItemBase); // stores the current project

    ASSERT_EQ(setup.services.messages.size(), 1u);
    const MessageRequest& message = setup.services.messages[0];
    EXPECT_EQ(message.owner, window.get());
    EXPECT_EQ(message.icon, MessageIcon::Warning);
    EXPECT_EQ(message.text, "Ihre Einstellungen können nicht in „" + settingsFile +
                                "“ gespeichert werden: Die gewählte Sprache und das geöffnete "
                                "Projekt werden beim nächsten Start nicht wiederhergestellt.");
    EXPECT_EQ(window->language.currentLcid, 1036u);
    // The choice took effect in the window as 1036, while the settings still hold the English of
    // the first start.
    EXPECT_EQ(storedLanguage(), 1033u);
}

TEST_F(LanguageTest, NoLanguageZeroAndLanguagesUnknownToTheTranslation) {
    auto window = makeWindow();
    // German is chosen first so that an unchanged tool tip can be told from a fall back to
    // English.
    chooseLanguage(*window, 0); // Deutsch
    frame->calls.clear();
    const QString german = window->toolBarButton(ID_DEVICE_UPLOAD)->toolTip();
    // Zero succeeds without doing anything: the texts stay German and the frame is not told.
    EXPECT_EQ(window->TranslateMainWindow(0), S_OK);
    EXPECT_EQ(window->toolBarButton(ID_DEVICE_UPLOAD)->toolTip(), german);
    EXPECT_EQ(window->ToolTipText(ID_DEVICE_UPLOAD), german.toStdString());
    EXPECT_TRUE(frame->calls.empty());

    // A language the translation does not know: only the current identifier changes.
    EXPECT_NE(window->ApplyLanguage(1049), S_OK);
    EXPECT_EQ(window->language.currentLcid, 1049u);
    EXPECT_EQ(storedLanguage(), 1031u);
    EXPECT_TRUE(frame->calls.empty());
    // No menu item carries 1049, so no mark can be set and the checked command becomes 0.
    EXPECT_FALSE(window->MarkCurrentLanguage(1049));
    EXPECT_EQ(window->language.checkedLanguageCommand, 0);
}

TEST_F(LanguageTest, OnlyTheCurrentLanguageCarriesACheckMark) {
    // 33 languages: English and 32 more, one of them without a code and without a file.
    std::string languages = R"(<language lcid="1033" code="en" id="en">English</language>)";
    for (int i = 0; i < 32; ++i) {
        const std::string lcid = std::to_string(2000 + i);
        // The item for i = 3 gets the identifier 2003 and no code attribute; the others get codes
        // from "l0" to "l31".
        const std::string code = i == 3 ? "" : " code=\"l" + std::to_string(i) + "\"";
        languages += "<language lcid=\"" + lcid + "\"" + code + " id=\"l" + lcid + "\">L" + lcid +
                     "</language>";
    }
    setup.writeFile("TranslationFile_en.xml", "<localization><general><languages>" + languages +
                                                  "</languages></general></localization>");
    // The file is written first and the path set before the window is made, so the window starts
    // with these 33 languages.
    setup.setTranslationPath(setup.translationDirectory);
    auto window = makeWindow();
    ASSERT_EQ(window->mainMenu().languageMenu()->actions().size(), 33);
    const auto checked = [&] {
        std::vector<std::string> items;
        for (const std::string& item : languageItems(*window)) {
            if (item.ends_with(" *"))
                items.push_back(item);
        }
        return items;
    };
    ASSERT_THAT(checked(), ElementsAre("40000 English *"));

    // English is at position 0 and 2000 at position 1, so 2003 is at position 4. Neither choice
    // may move the mark, even though both items are triggered.
    chooseLanguage(*window, 4);  // L2003, which has no code and no texts
    chooseLanguage(*window, 32); // past the 31 that can be chosen
    EXPECT_THAT(checked(), ElementsAre("40000 English *"));
    EXPECT_EQ(window->language.checkedLanguageCommand, ID_LANGUAGE_FIRST);
}

TEST_F(LanguageTest, ToolTipsAreCutTo79Characters) {
    // In UTF-8 each of these letters takes two bytes, 200 in all. The limit counts characters: 79
    // letters, or 158 bytes, have to remain, and none may be cut in half.
    std::string umlauts;
    for (int i = 0; i < 100; ++i)
        umlauts += "ä";
    setup.writeFile("TranslationFile_en.xml", R"(<localization>
  <general><languages><language lcid="1033" code="en" id="en">English</language></languages></general>
  <ActiveXList><ActiveX classname="MainWindow" id="MainWindow"><Toolbar>
    <Icon name="ID_FILE_PRINT"><Text><locale code="en">)" +
                                                  std::string(100, 'x') + R"(</locale></Text></Icon>
    <Icon name="ID_FILE_OPEN"><Text><locale code="en">)" +
                                                  umlauts + R"(</locale></Text></Icon>
  </Toolbar></ActiveX></ActiveXList>
</localization>)");
    setup.setTranslationPath(setup.translationDirectory);
    auto window = makeWindow();
    EXPECT_EQ(window->toolBarButton(ID_FILE_PRINT)->toolTip(), QString(79, u'x'));
    EXPECT_EQ(window->toolBarButton(ID_FILE_OPEN)->toolTip(), QString(79, u'ä'));
    // A command without a tool tip gives an empty text, not an error.
    EXPECT_EQ(window->ToolTipText(ID_TB_LAST), "");
}

} // namespace
} // namespace calden
