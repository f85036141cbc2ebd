#pragma once

#include <map>

#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace calden {

// The main window's menu: File, View, Device, Extras with the Language sub-menu, Help. Each
// item is one action, found by its command number.
class MainMenu {
public:
    explicit MainMenu(QWidget* window);

    QMenuBar* bar() const { return bar_; }
    QAction* action(int command) const;
    QMenu* languageMenu() const { return languageMenu_; }
    // The top-level menus in order.
    QMenu* menu(int position) const;

private:
    QAction* addItem(QMenu* menu, int command, const QString& text);

    QMenuBar* bar_;
    QMenu* languageMenu_ = nullptr;
    std::map<int, QAction*> actions_;
};

} // namespace calden
