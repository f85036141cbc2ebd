/*
 * Checks how a language's texts reach the main window: menus, tool bar tooltips, the banner and
 * the help file's path. The fixture first writes an English master, a German file and a small SVG
 * banner into the translation directory. A test may overwrite some of them, and does so before
 * makeWindow(), so that the window starts from the changed files. Two tests then call
 * ApplyLanguage(1031) and read the same widgets again, so a text left over from English shows up
 * as a failure.
 */
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "mainwindow/CDlgToolBar.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "support/MainWindowFixture.h"

namespace calden {
namespace {

// A small translation set that shows each rule of the pass once.
const std::string kMaster = R"(<localization>
  <general><languages>
    <language lcid="1033" code="en" id="en">English</language>
    <language lcid="1031" code="de" id="de">Deutsch</language>
  </languages></general>
  <ActiveXList><ActiveX classname="MainWindow" id="MainWindow">
    <Menu name="Main">
      <Menu position="0" id="p0"><Text><locale code="en">&amp;File</locale></Text></Menu>
      <Menu position="0,0" id="p00"><Text><locale code="en">Open...</locale></Text></Menu>
      <Menu position="0,2" id="p02"><Text><locale code="en">-</locale></Text></Menu>
    </Menu>
    <Menu resId="57601" id="c57601"><Text><locale code="en">Open...</locale></Text></Menu>
    <Menu name="&amp;View"><Text><locale code="en">&amp;View</locale></Text></Menu>
    <Menu resId="32797" id="c32797"><Text><locale code="en">Load from device</locale></Text></Menu>
    <Toolbar>
      <Icon name="ID_TB_UPLOAD"><Text><locale code="en">Load</locale></Text></Icon>
      <Icon name="ID_TB_DOWNLOAD"><Text><locale code="en">Store</locale></Text></Icon>
    </Toolbar>
    <Control name="IDC_STATIC_BANNER"><Text><locale code="en">banner.svg</locale></Text></Control>
    <Control name="IDI_VARNELFRAME"><Text><locale code="en">missing.svg</locale></Text></Control>
    <HelpFile><locale code="en">help.html</locale></HelpFile>
  </ActiveX></ActiveXList>
</localization>)";

// The gaps matter to the tests: position 0,0 has no German text, ID_TB_DOWNLOAD has no entry, and
// the banner names a file that the fixture does not write. Filling one of them would change what
// the first test expects.
const std::string kGerman = R"(<localization>
  <general><languages><language lcid="1031" code="de" id="de-file">Deutsch</language></languages></general>
  <ActiveXList><ActiveX classname="MainWindow" id="MainWindow">
    <Menu name="Main">
      <Menu position="0" id="p0"><Text><locale code="de">&amp;Datei</locale></Text></Menu>
      <Menu position="0,2" id="p02"><Text><locale code="de">Trenner</locale></Text></Menu>
    </Menu>
    <Menu resId="57601" id="c57601"><Text><locale code="de">NACH-NUMMER</locale></Text></Menu>
    <Menu name="&amp;View"><Text><locale code="de">&amp;Ansicht</locale></Text></Menu>
    <Menu resId="32797" id="c32797"><Text><locale code="de">Laden</locale></Text></Menu>
    <Toolbar><Icon name="ID_TB_UPLOAD"><Text><locale code="de">Laden!</locale></Text></Icon></Toolbar>
    <Control name="IDC_STATIC_BANNER"><Text><locale code="de">fehlt.png</locale></Text></Control>
    <HelpFile><locale code="de">/opt/hilfe/de.html</locale></HelpFile>
  </ActiveX></ActiveXList>
</localization>)";

class TranslationPassTest : public testing::Test, public test::MainWindowFixture {
protected:
    TranslationPassTest() {
        setup.writeFile("TranslationFile_en.xml", kMaster);
        setup.writeFile("TranslationFile_de.xml", kGerman);
        // The width of 120 also decides the layout: the first test expects the project tree to be
        // 124 wide with this banner, 4 more than the image.
        setup.writeFile("banner.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" )"
                                      R"(height="40"><rect width="120" height="40"/></svg>)");
        setup.setTranslationPath(setup.translationDirectory);
    }
};

TEST_F(TranslationPassTest, EachRuleOfThePass) {
    auto window = makeWindow();
    // English: the banner of the set at its own size, the help file in the set's directory.
    EXPECT_TRUE(window->view.bannerShown);
    EXPECT_EQ(window->control(IDC_STATIC_BANNER)->size(), QSize(120, 40));
    EXPECT_EQ(window->control(IDC_PROJECT_TREE)->geometry().width(), 124);
    EXPECT_EQ(window->helpFilePath(), setup.translationDirectory + "help.html");
    EXPECT_FALSE(window->windowIcon().isNull()) << "a missing icon file gives the built-in icon";
    // Index 2 is the entry that the files address as position 0,2. The pointer is used again after
    // the switch to German, so the pass has to change the existing action and not replace it.
    QAction* separator = window->mainMenu().menu(0)->actions().at(2);
    EXPECT_FALSE(separator->isSeparator()) << "an entry at a separator's position makes it text";

    ASSERT_EQ(window->ApplyLanguage(1031), S_OK);
    EXPECT_EQ(window->mainMenu().menu(0)->title(), QStringLiteral("&Datei")); // by position
    // The position entry exists but has no German text: the item keeps its text, although
    // the entry by command number has one.
    EXPECT_EQ(window->menuAction(ID_FILE_OPEN)->text(), QStringLiteral("Open..."));
    EXPECT_EQ(separator->text(), QStringLiteral("Trenner"));
    EXPECT_EQ(window->mainMenu().menu(1)->title(), QStringLiteral("&Ansicht"));       // by name
    EXPECT_EQ(window->menuAction(ID_DEVICE_UPLOAD)->text(), QStringLiteral("Laden")); // by number
    // Tool bar tooltips: German where there is one, else the built-in English text.
    EXPECT_EQ(window->toolBarButton(ID_DEVICE_UPLOAD)->toolTip(), QStringLiteral("Laden!"));
    // The master's own tooltip, Store, is not the fallback: the expected text stands in neither of
    // the two files.
    EXPECT_EQ(window->toolBarButton(ID_DEVICE_DOWNLOAD)->toolTip(),
              QStringLiteral("Store to device"));
    // A banner that does not load is hidden and the pane closes up to the default size.
    EXPECT_FALSE(window->view.bannerShown);
    EXPECT_FALSE(window->control(IDC_STATIC_BANNER)->isVisible());
    // With no banner width to follow, the pane goes back to 174; with the banner it was 124.
    EXPECT_EQ(window->control(IDC_PROJECT_TREE)->geometry().width(), 174);
    // A help file with a directory is taken as it stands.
    EXPECT_EQ(window->helpFilePath(), "/opt/hilfe/de.html");
}

TEST_F(TranslationPassTest, MasterWithoutGermanOffersEnglishOnly) {
    // Only the master is replaced; the fixture's German file stays in the directory and still
    // declares lcid 1031.
    setup.writeFile("TranslationFile_en.xml",
                    R"(<localization><general><languages>
                       <language lcid="1033" code="en" id="en">English</language>
                       </languages></general></localization>)");
    auto window = makeWindow();
    // German is in the merged data but the master names no language at its position.
    ASSERT_EQ(window->mainMenu().languageMenu()->actions().size(), 1);
    EXPECT_EQ(window->mainMenu().languageMenu()->actions().first()->text(),
              QStringLiteral("English"));
}

// One entry with resId -1 gives its text to the five menus of the menu bar and to the language
// sub-menu. Open... is a plain command: the entry does not reach it, and with none of its own it
// keeps its built-in text.
TEST_F(TranslationPassTest, ItemsThatOpenASubMenuAreLookedUpAsCommandMinusOne) {
    setup.writeFile("TranslationFile_en.xml", R"(<localization>
  <general><languages><language lcid="1033" code="en" id="en">English</language></languages></general>
  <ActiveXList><ActiveX classname="MainWindow" id="MainWindow">
    <Menu resId="-1" id="sub"><Text><locale code="en">Sub-menu</locale></Text></Menu>
  </ActiveX></ActiveXList>
</localization>)");
    auto window = makeWindow();
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(window->mainMenu().menu(position)->title(), QStringLiteral("Sub-menu"));
    EXPECT_EQ(window->mainMenu().languageMenu()->title(), QStringLiteral("Sub-menu"));
    EXPECT_EQ(window->menuAction(ID_FILE_OPEN)->text(), QStringLiteral("Open..."));
}

// Two facts are kept apart here: view.bannerShown tells whether the current language has a banner
// that loads, while the control's visibility also depends on the device pane being open. Mixing
// them up would let a language switch bring the banner back into a closed pane.
TEST_F(TranslationPassTest, ABannerHiddenWithTheDevicePaneStaysHiddenAcrossALanguageSwitch) {
    setup.writeFile("banner-de.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" )"
                                     R"(height="30"><rect width="100" height="30"/></svg>)");
    std::string german = kGerman;
    // 9 is the length of fehlt.png. If kGerman lost that name, find() would give npos and
    // replace() would throw std::out_of_range, so the test could not pass by accident.
    german.replace(german.find("fehlt.png"), 9, "banner-de.svg");
    setup.writeFile("TranslationFile_de.xml", german);
    auto window = makeWindow();
    // The action is a toggle: this trigger closes the pane, the one near the end opens it again.
    window->menuAction(ID_VIEW_DEVICEWINDOW)->trigger();
    ASSERT_FALSE(window->control(IDC_STATIC_BANNER)->isVisible());

    ASSERT_EQ(window->ApplyLanguage(1031), S_OK);
    EXPECT_TRUE(window->view.bannerShown);
    EXPECT_FALSE(window->control(IDC_STATIC_BANNER)->isVisible());
    EXPECT_EQ(window->control(IDC_PLUGINFRAME)->geometry().left(), 0);

    window->menuAction(ID_VIEW_DEVICEWINDOW)->trigger();
    EXPECT_TRUE(window->control(IDC_STATIC_BANNER)->isVisible());
    // The size of the German banner, not the 120 by 40 of the English one that was loaded when the
    // pane was closed.
    EXPECT_EQ(window->control(IDC_STATIC_BANNER)->size(), QSize(100, 30));
}

} // namespace
} // namespace calden
