// The demo's names in the project tree, whose width follows the banner picture: each one is
// shown whole, not cut with an ellipsis, in every language the program offers.

#include <string>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "support/MainWindowFixture.h"

namespace calden {
namespace {

class DemoNamesFitTest : public testing::Test, public test::MainWindowFixture {};

int depthOf(const QTreeWidgetItem* item) {
    int depth = 0;
    for (const QTreeWidgetItem* parent = item->parent(); parent != nullptr;
         parent = parent->parent())
        ++depth;
    return depth;
}

TEST_F(DemoNamesFitTest, EveryNameIsShownWholeInEveryLanguage) {
    auto window = makeWindow();
    window->show();
    QCoreApplication::processEvents();
    auto* tree = static_cast<QTreeWidget*>(window->control(IDC_PROJECT_TREE));
    const QList<QAction*> languages = window->mainMenu().languageMenu()->actions();
    ASSERT_EQ(languages.size(), 3);

    for (QAction* language : languages) {
        SCOPED_TRACE(language->text().toStdString());
        language->trigger();
        tree->expandAll();
        QCoreApplication::processEvents();
        // An item view cuts a text that does not fit between its indentation and the right
        // edge of the viewport, less the text's margins on either side.
        const int margin =
            tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        const int viewport = tree->viewport()->width();
        int items = 0;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it, ++items) {
            const QString text = (*it)->text(0);
            const int indentation = tree->indentation() * (depthOf(*it) + 1);
            const int width = tree->fontMetrics().horizontalAdvance(text) + 2 * margin;
            EXPECT_LE(indentation + width, viewport)
                << text.toStdString() << ": " << indentation << " + " << width;
        }
        EXPECT_EQ(items, 15);
    }
}

} // namespace
} // namespace calden
