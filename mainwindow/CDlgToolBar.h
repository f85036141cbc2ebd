#pragma once

#include <map>

#include <QToolBar>

namespace calden {

// The main window's tool bar: open, save, print | offline dialog, measuring, load from device,
// store to device | the last button, with 20 x 20 pixel icons. Buttons are actions of their own,
// apart from the menu items with the same commands, since the two are enabled separately.
class CDlgToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CDlgToolBar(QWidget* parent);

    QAction* button(int command) const;
    // The built-in picture and tooltip of a button.
    static QIcon ButtonIcon(int command);
    static const char* BuiltInToolTip(int command);

private:
    std::map<int, QAction*> buttons_;
};

} // namespace calden
