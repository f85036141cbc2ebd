/*
 * Builds the menu bar with its English texts and keeps the means of finding its parts again. The
 * constructor passes its command items through addItem, which stores the command number both in
 * the action and in the map that action() searches; top-level menus are found by position instead.
 * The items BuildLanguageMenu adds bypass addItem, so action() does not find them, and their data
 * is a language identifier, not a command.
 */
#include "mainwindow/MainMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "mainwindow/CommandIds.h"

namespace calden {

// The window is the bar's parent and deletes it, so the pointers kept here must not be used after
// the window is gone.
MainMenu::MainMenu(QWidget* window) : bar_(new QMenuBar(window)) {
    QMenu* file = bar_->addMenu(QStringLiteral("&File"));
    // The keys act wherever the focus is in the window, and only while their item is enabled.
    addItem(file, ID_FILE_OPEN, QStringLiteral("Open..."))->setShortcut(QKeySequence::Open);
    addItem(file, ID_FILE_SAVE_AS, QStringLiteral("Save as.."));
    file->addSeparator();
    addItem(file, ID_FILE_PRINT, QStringLiteral("Print"))->setShortcut(QKeySequence::Print);
    file->addSeparator();
    addItem(file, ID_APP_EXIT, QStringLiteral("Quit"));

    QMenu* view = bar_->addMenu(QStringLiteral("&View"));
    for (const auto& [command, text] :
         {std::pair{ID_VIEW_PROJECTWINDOW, QStringLiteral("Project window")},
          std::pair{ID_VIEW_DEVICEWINDOW, QStringLiteral("Device window")},
          std::pair{ID_VIEW_TOOLBAR, QStringLiteral("Tool bar")},
          std::pair{ID_VIEW_STATUSBAR, QStringLiteral("Status bar")}}) {
        addItem(view, command, text)->setCheckable(true);
    }

    QMenu* device = bar_->addMenu(QStringLiteral("&Device"));
    addItem(device, ID_DEVICE_UPLOAD, QStringLiteral("Load from device"));
    addItem(device, ID_DEVICE_DOWNLOAD, QStringLiteral("Store to device"));
    addItem(device, ID_DEVICE_MEASURING, QStringLiteral("Measuring"));

    QMenu* extras = bar_->addMenu(QStringLiteral("E&xtras"));
    languageMenu_ = extras->addMenu(QStringLiteral("&Language"));
    addItem(languageMenu_, ID_LANGUAGES_PLACEHOLDER, QStringLiteral("Languages"))
        ->setEnabled(false);

    QMenu* help = bar_->addMenu(QStringLiteral("&Help"));
    addItem(help, ID_HELP_CONTENTS, QStringLiteral("Contents"))
        ->setShortcut(QKeySequence::HelpContents);
    addItem(help, ID_APP_ABOUT, QStringLiteral("About"));
}

QAction* MainMenu::addItem(QMenu* menu, int command, const QString& text) {
    QAction* item = menu->addAction(text);
    item->setData(command);
    actions_[command] = item;
    return item;
}

QAction* MainMenu::action(int command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

// Positions count from 0 in the order the constructor adds the menus: 0 is File, 3 is Extras, 5
// gives null. Language lies inside Extras and has no position here.
QMenu* MainMenu::menu(int position) const {
    const QList<QAction*> menus = bar_->actions();
    if (position < 0 || position >= menus.size())
        return nullptr;
    return menus[position]->menu();
}

} // namespace calden
