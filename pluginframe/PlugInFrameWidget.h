#pragma once

#include <QString>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QProgressBar;
class QResizeEvent;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace calden::pluginframe {

// What the plug-in frame control shows: its project window (the devices of the open project
// with their states), the dialogs of the DTMs as closable tabs, and a status bar with the
// progress of transfers. It holds no logic; the control fills and drives it. Like any embedded
// control it keeps the keys typed into it.
class PlugInFrameWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlugInFrameWidget(QWidget* parent = nullptr);

    QTreeWidget* projectWindow() const { return projectWindow_; }
    QTabWidget* dialogs() const { return dialogs_; }
    QStatusBar* statusBar() const { return statusBar_; }
    QProgressBar* progress() const { return progress_; }

    // Columns of the project window.
    enum Column { TagColumn, TypeColumn, StateColumn };

    void showMessage(const QString& text);
    // Shown while no dialog is open.
    void setEmptyText(const QString& text);
    // Progress of a transfer in percent; -1 hides the bar.
    void setProgress(int percent);

Q_SIGNALS:
    // The user double-clicked a device of the project window, or pressed Enter on it: `tag`
    // (the tag kept in the row's data) is the device.
    void deviceActivated(const QString& tag);

protected:
    // Return, Enter and Escape typed into the control are the control's: they are taken here,
    // so that they never end a dialog the control is embedded in.
    void keyPressEvent(QKeyEvent* event) override;
    // The project window keeps its columns in view as the control gets its size.
    void resizeEvent(QResizeEvent* event) override;
    // Return and Enter on a device of the project window activate it; shown, it is fitted.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widens the project window until its columns show their texts whole, leaving the dialogs
    // at least half of the width; not once the user has moved the divider. Done from the event
    // loop, once the window has laid itself out.
    void fitProjectWindowLater();
    void fitProjectWindow();
    // The width the project window's columns need.
    int projectWindowWidthNeeded() const;
    void updateEmptyNotice();
    void activate(const QTreeWidgetItem* item);

    QTreeWidget* projectWindow_;
    QTabWidget* dialogs_;
    QLabel* emptyNotice_;
    QStatusBar* statusBar_;
    QProgressBar* progress_;
    QSplitter* splitter_;
    bool dividerMovedByUser_ = false;
    bool fitPending_ = false;
};

} // namespace calden::pluginframe
