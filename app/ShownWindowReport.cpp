/*
 * Reads the text back from the widgets themselves. The first menu bar and first tree found below
 * the window are used; one that is absent just leaves its lines out.
 */
#include "app/ShownWindowReport.h"

#include <QMenuBar>
#include <QTreeWidget>
#include <QWidget>

namespace calden {

namespace {

// Goes depth first, so a parent's line precedes its children's; two levels down, the text has four
// spaces before it.
void describeItem(const QTreeWidgetItem& item, const QString& indent, QString& out) {
    out += QStringLiteral("tree: ") + indent + item.text(0) + u'\n';
    for (int child = 0; child < item.childCount(); ++child)
        describeItem(*item.child(child), indent + QStringLiteral("  "), out);
}

} // namespace

std::string DescribeShownWindow(const QWidget& window, const std::string& helpFile) {
    QString out = QStringLiteral("caption: ") + window.windowTitle() + u'\n';
    if (const auto* menuBar = window.findChild<QMenuBar*>()) {
        for (const QAction* menu : menuBar->actions())
            out += QStringLiteral("menu: ") + menu->text() + u'\n';
    }
    if (const auto* tree = window.findChild<QTreeWidget*>()) {
        for (int top = 0; top < tree->topLevelItemCount(); ++top)
            describeItem(*tree->topLevelItem(top), QString(), out);
    }
    return out.toStdString() + "help: " + helpFile + "\n";
}

} // namespace calden
