/*
 * Drives HelpWindow as a user would, with clicks, keys and its actions, on real files in a
 * temporary folder. The fixture writes two linked pages and gives the window a callback that
 * records links meant for the desktop. Most tests load a page with showFile, follow links or
 * trigger actions, and then look at the browser's source, the scroll position, the caption and the
 * recorded links. A table of links also asks TargetOf directly where each would lead.
 */
#include "platform/HelpWindow.h"

#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Text enough to make a page scroll, so that following an anchor shows.
std::string filler() {
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "<p>Filler " + std::to_string(i) + "</p>\n";
    return text;
}

// A help folder of two pages and a leaflet beside them.
class HelpWindowTest : public testing::Test {
protected:
    HelpWindowTest() {
        // The links stand above the filler, so they can be clicked without scrolling, and the
        // anchor stands below it, out of sight until it is followed.
        index = folder.write("help/index.html", R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Index Page</title>
<style>h1 { color: #2b5d80; }</style></head>
<body><h1>Index</h1>
<p><a href="second.html#usage">To the second page</a></p>
<p><a href="#below">Further down</a></p>
<p><a href="https://example.org/calden">The web site</a> <a href="mailto:service@example.org">Write to us</a></p>
<p><a href="missing.html">A page that is gone</a></p>
)" + filler() + R"(<h2 id="below">Below</h2><p>The end.</p></body></html>
)");
        second =
            folder.write("help/second.html",
                         "<html><head><title>Second Page</title></head><body><h1>Second</h1>" +
                             filler() + "<h2 id=\"usage\">Usage</h2><p>How.</p></body></html>");
    }

    // Clicks the link whose text is `text`, as the user does.
    void clickLink(const QString& text) {
        QTextBrowser* browser = window.browser();
        const QTextCursor found = browser->document()->find(text);
        ASSERT_FALSE(found.isNull()) << text.toStdString();
        QTextCursor middle(browser->document());
        // Aims at the middle of the text, since a position at its edge could miss the link.
        // cursorRect gives viewport coordinates, which is why the click goes to the viewport.
        // Nothing scrolls here, so the link must already be in view.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                          browser->cursorRect(middle).center());
    }

    int scrolled() const { return window.browser()->verticalScrollBar()->value(); }
    // toLocalFile leaves out the fragment, so tests check the anchor separately.
    QString shownFile() const { return window.browser()->source().toLocalFile(); }

    // Members are destroyed in reverse order: the window goes before the list its callback writes
    // to, and the folder goes last.
    const test::TemporaryDirectory folder;
    std::string index;
    std::string second;
    std::vector<QUrl> handedToDesktop;
    HelpWindow window{nullptr, [this](const QUrl& link) {
                          handedToDesktop.push_back(link);
                          return true;
                      }};
};

TEST_F(HelpWindowTest, ShowsThePageWithItsTitleAsCaption) {
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Index Page"));
    EXPECT_EQ(shownFile(), QString::fromStdString(index));
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("To the second page")));
    // The first page has nothing before it in the history.
    EXPECT_FALSE(window.backAction()->isEnabled());
}

TEST_F(HelpWindowTest, EscapeTypedIntoThePageClosesTheWindow) {
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));
    window.browser()->setFocus();
    // The key goes to the child that has the focus, not to the window itself, so the window must
    // notice an Escape typed into the browser.
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // The next request shows it again, at the same page.
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(HelpWindowTest, ButtonsSpeakTheLanguageQtWasGivenAndHomeIsNamedByItsPage) {
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));
    EXPECT_EQ(window.homeAction()->text(), QStringLiteral("Index Page"));
    EXPECT_EQ(window.backAction()->text(), QStringLiteral("Back"));

    QTranslator german;
    // Needs Qt's own German translation to be installed, since the button texts come from there.
    ASSERT_TRUE(german.load(QStringLiteral("qtbase_de"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&german);
    QCoreApplication::processEvents(); // the language change is posted to every widget
    EXPECT_EQ(window.backAction()->text(), QStringLiteral("Zur\u00fcck"));
    EXPECT_EQ(window.forwardAction()->text(), QStringLiteral("Vorw\u00e4rts"));
    // Installed translators act on the whole application, so this one is taken out again before
    // other tests run.
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.backAction()->text(), QStringLiteral("Back"));
}

TEST_F(HelpWindowTest, LinksToPagesAndAnchorsAreFollowedAndBackReturns) {
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));
    // Small enough that the 120 filler paragraphs overflow the view; without a scroll range the
    // checks on scrolled() would prove nothing.
    window.resize(600, 400);

    clickLink(QStringLiteral("Further down"));
    EXPECT_EQ(window.browser()->source().fragment(), QStringLiteral("below"));
    EXPECT_GT(scrolled(), 0) << "the anchor is scrolled into view";

    window.backAction()->trigger();
    // Back restores the scroll position too, which also brings the next link to click into view
    // again.
    EXPECT_EQ(scrolled(), 0);

    clickLink(QStringLiteral("To the second page"));
    EXPECT_EQ(shownFile(), QString::fromStdString(second));
    EXPECT_EQ(window.browser()->source().fragment(), QStringLiteral("usage"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Second Page"));
    EXPECT_GT(scrolled(), 0);

    window.backAction()->trigger();
    EXPECT_EQ(shownFile(), QString::fromStdString(index));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Index Page"));
    EXPECT_TRUE(window.forwardAction()->isEnabled());
    window.forwardAction()->trigger();
    EXPECT_EQ(shownFile(), QString::fromStdString(second));
    // Home leads to the page given to showFile, not to the page reached last.
    window.homeAction()->trigger();
    EXPECT_EQ(shownFile(), QString::fromStdString(index));
    EXPECT_THAT(handedToDesktop, IsEmpty());
}

TEST_F(HelpWindowTest, WebAndMailLinksGoToTheDesktopAndAreNotLoadedHere) {
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));

    clickLink(QStringLiteral("The web site"));
    clickLink(QStringLiteral("Write to us"));
    // A link to a missing file is dropped: it is neither recorded for the desktop nor followed.
    clickLink(QStringLiteral("A page that is gone"));

    EXPECT_THAT(handedToDesktop, ElementsAre(QUrl(QStringLiteral("https://example.org/calden")),
                                             QUrl(QStringLiteral("mailto:service@example.org"))));
    EXPECT_EQ(shownFile(), QString::fromStdString(index)) << "the page stays";
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Index Page"));
    // None of the three clicks left an entry in the history.
    EXPECT_FALSE(window.backAction()->isEnabled());
}

TEST_F(HelpWindowTest, WhereEachLinkLeads) {
    using Target = HelpWindow::LinkTarget;
    folder.write("help/leaflet.pdf", "%PDF-1.4\n");
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString(index));
    struct Case {
        const char* name;
        const char* link;
        Target target;
    };
    // Relative links are resolved against the page, so ../help is the help folder itself and is
    // ignored, as a missing file is. A file that exists but is no page goes to the desktop. Of the
    // links with a scheme, the web and mail ones go to the desktop, in capitals too, while ftp and
    // javascript are ignored.
    const Case cases[] = {
        {"page beside", "second.html", Target::ShownHere},
        {"anchor of the same page", "#below", Target::ShownHere},
        {"page in capitals", "../help/second.html#usage", Target::ShownHere},
        {"other file beside", "leaflet.pdf", Target::Desktop},
        {"web", "http://example.org/", Target::Desktop},
        {"secure web in capitals", "HTTPS://example.org/", Target::Desktop},
        {"mail", "mailto:service@example.org", Target::Desktop},
        {"missing page", "gone.html", Target::Ignored},
        {"folder", "../help", Target::Ignored},
        {"file transfer", "ftp://example.org/help.html", Target::Ignored},
        {"script", "javascript:alert(1)", Target::Ignored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HelpWindow::TargetOf(QUrl(QString::fromLatin1(c.link)), page), c.target);
    }
}

TEST_F(HelpWindowTest, PathsThatNameNoFileAreRefusedAndLeaveThePage) {
    // A missing file, a folder and an empty path; none of them may open a window that is not yet
    // showing.
    for (const std::string& path :
         {folder.file("help/missing.html"), folder.file("help"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(window.showFile(QString::fromStdString(path)));
        EXPECT_FALSE(window.isVisible());
    }
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));
    // With a page already shown, a refused path must not replace it.
    EXPECT_FALSE(window.showFile(QString::fromStdString(folder.file("help/missing.html"))));
    EXPECT_EQ(shownFile(), QString::fromStdString(index));
}

TEST_F(HelpWindowTest, AHelpFileThatIsNoPageGoesToTheDesktop) {
    const std::string manual = folder.write("help/manual.pdf", "%PDF-1.4\n");
    // True although no window opens: handing the file to the desktop counts as showing it.
    EXPECT_TRUE(window.showFile(QString::fromStdString(manual)));
    EXPECT_THAT(handedToDesktop, ElementsAre(QUrl::fromLocalFile(QString::fromStdString(manual))));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HelpWindowTest, AnotherRequestShowsItsPageAndMakesItHome) {
    ASSERT_TRUE(window.showFile(QString::fromStdString(index)));
    // Closing only hides the window, and the same object serves the next request.
    window.close();
    ASSERT_TRUE(window.showFile(QString::fromStdString(second)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Second Page"));
    window.backAction()->trigger();
    // Wherever Back leads, Home must go to the page requested last, not to the first one.
    window.homeAction()->trigger();
    EXPECT_EQ(shownFile(), QString::fromStdString(second));
}

} // namespace
} // namespace calden
