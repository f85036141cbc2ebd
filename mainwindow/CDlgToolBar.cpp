/*
 * Builds the tool bar from one constant table whose row order is the order on screen. The
 * constructor turns the rows into actions that carry their command number as data, and button()
 * finds an action again by that number. The static lookups read the table itself, so they need no
 * tool bar and still give the built-in picture and tooltip after a button has been changed.
 */
#include "mainwindow/CDlgToolBar.h"

#include <QAction>
#include <QIcon>

#include "mainwindow/CommandIds.h"

namespace calden {

namespace {

// A row with command 0 stands for a separator; its icon and tip are null.
struct ButtonResource {
    int command;
    const char* icon;
    const char* tip; // built-in tooltip
};

constexpr ButtonResource kButtons[] = {
    {ID_FILE_OPEN, ":/calden/toolbar/open.svg", "Open project.."},
    {ID_FILE_SAVE_AS, ":/calden/toolbar/save.svg", "Save project.."},
    {ID_FILE_PRINT, ":/calden/toolbar/print.svg", "Print.."},
    {0, nullptr, nullptr},
    {ID_DEVICE_OFFLINEDLG, ":/calden/toolbar/offline-dialog.svg", "Open/Show Offline Dialog"},
    {ID_DEVICE_MEASURING, ":/calden/toolbar/measuring.svg", "Measuring (Online)"},
    {ID_DEVICE_UPLOAD, ":/calden/toolbar/upload.svg", "Load from device"},
    {ID_DEVICE_DOWNLOAD, ":/calden/toolbar/download.svg", "Store to device"},
    {0, nullptr, nullptr},
    {ID_TB_LAST, ":/calden/toolbar/device-info.svg", ""},
};

} // namespace

CDlgToolBar::CDlgToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QString::number(IDC_TOOLBAR));
    setIconSize(QSize(20, 20));
    setMovable(false);
    setFloatable(false);
    for (const ButtonResource& resource : kButtons) {
        if (resource.command == 0) {
            addSeparator();
            continue;
        }
        QAction* button =
            addAction(QIcon(QString::fromLatin1(resource.icon)), QString::fromUtf8(resource.tip));
        button->setData(resource.command);
        button->setToolTip(QString::fromUtf8(resource.tip));
        // The tool bar is the action's parent and owns it; the map only refers to it.
        buttons_[resource.command] = button;
    }
}

// Null for a command without a button.
QAction* CDlgToolBar::button(int command) const {
    const auto found = buttons_.find(command);
    return found == buttons_.end() ? nullptr : found->second;
}

QIcon CDlgToolBar::ButtonIcon(int command) {
    for (const ButtonResource& resource : kButtons) {
        if (resource.command == command && resource.icon != nullptr)
            return QIcon(QString::fromLatin1(resource.icon));
    }
    return {};
}

const char* CDlgToolBar::BuiltInToolTip(int command) {
    for (const ButtonResource& resource : kButtons) {
        if (resource.command == command && resource.tip != nullptr)
            return resource.tip;
    }
    // An unknown command gives an empty string, not null.
    return "";
}

} // namespace calden
