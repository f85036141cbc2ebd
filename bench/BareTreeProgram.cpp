// The floor of the start-up benchmark: a bare Qt program that parses the catalogue named on its
// command line, fills a tree with one item per project under its class and shows it.

#include <QApplication>
#include <QTreeWidget>

#include "PlainTree.h"
#include "app/ExitWhenShown.h"

int main(int argc, char* argv[]) {
    const QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    QTreeWidget tree;
    // The document stays, as the program keeps its catalogue's.
    const calden::bench::PlainDocument document = calden::bench::FillPlainTree(tree, argv[1]);
    const calden::ExitWhenShown exitWhenShown(tree);
    tree.show();
    return QApplication::exec();
}
