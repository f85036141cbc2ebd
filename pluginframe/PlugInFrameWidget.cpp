#include "pluginframe/PlugInFrameWidget.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dtmui/WrappingStatusBar.h"

namespace calden::pluginframe {

PlugInFrameWidget::PlugInFrameWidget(QWidget* parent)
    : QWidget(parent), projectWindow_(new QTreeWidget), dialogs_(new QTabWidget),
      emptyNotice_(new QLabel), statusBar_(new WrappingStatusBar), progress_(new QProgressBar),
      splitter_(new QSplitter(Qt::Horizontal)) {
    setObjectName(QStringLiteral("PlugInFrameControl"));
    projectWindow_->setObjectName(QStringLiteral("ProjectWindow"));
    projectWindow_->setRootIsDecorated(false);
    projectWindow_->setColumnCount(3);
    // Each column as wide as its header and texts need, in whatever language and state.
    projectWindow_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    projectWindow_->header()->setStretchLastSection(true);
    dialogs_->setObjectName(QStringLiteral("DialogTabs"));
    dialogs_->setTabsClosable(true);
    dialogs_->setDocumentMode(true);
    emptyNotice_->setObjectName(QStringLiteral("EmptyNotice"));
    emptyNotice_->setAlignment(Qt::AlignCenter);
    emptyNotice_->setWordWrap(true);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    progress_->setObjectName(QStringLiteral("TransferProgress"));
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(160);
    progress_->hide();
    statusBar_->addPermanentWidget(progress_);

    // The dialog area shows the notice while no dialog is open.
    auto* dialogArea = new QWidget;
    auto* stack = new QStackedLayout(dialogArea);
    stack->addWidget(dialogs_);
    stack->addWidget(emptyNotice_);
    stack->setStackingMode(QStackedLayout::StackOne);

    splitter_->addWidget(projectWindow_);
    splitter_->addWidget(dialogArea);
    splitter_->setStretchFactor(1, 1);
    // Wide enough for tag, type and connection with its state icon in English; longer texts
    // widen it (fitProjectWindow).
    splitter_->setSizes({340, 660});
    splitter_->setChildrenCollapsible(false);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { dividerMovedByUser_ = true; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter_, 1);
    layout->addWidget(statusBar_);

    connect(dialogs_, &QTabWidget::currentChanged, this, [this, stack] {
        stack->setCurrentWidget(dialogs_->count() > 0 ? static_cast<QWidget*>(dialogs_)
                                                      : emptyNotice_);
    });
    stack->setCurrentWidget(emptyNotice_);
    // Texts change with the language and the devices' states: the window follows them.
    const QAbstractItemModel* rows = projectWindow_->model();
    connect(rows, &QAbstractItemModel::dataChanged, this, [this] { fitProjectWindowLater(); });
    connect(rows, &QAbstractItemModel::headerDataChanged, this,
            [this] { fitProjectWindowLater(); });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { fitProjectWindowLater(); });
    projectWindow_->installEventFilter(this);
    connect(projectWindow_, &QTreeWidget::itemDoubleClicked, this,
            [this](const QTreeWidgetItem* item) { activate(item); });
}

bool PlugInFrameWidget::eventFilter(QObject* watched, QEvent* event) {
    // Shown again (View > Project window) and given its size by the divider, it gets the
    // width its columns need.
    if (watched == projectWindow_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        fitProjectWindowLater();
    // Return and Enter on a device of the project window open it (the tree's own `activated`
    // would also follow single clicks on some desktops).
    if (watched == projectWindow_ && event->type() == QEvent::KeyPress &&
        projectWindow_->currentItem() != nullptr) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activate(projectWindow_->currentItem());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlugInFrameWidget::fitProjectWindowLater() {
    if (fitPending_)
        return;
    fitPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fitPending_ = false;
            fitProjectWindow();
        },
        Qt::QueuedConnection);
}

void PlugInFrameWidget::fitProjectWindow() {
    if (dividerMovedByUser_)
        return;
    // Beside the dialogs where the frame is wide enough for the project window's columns and
    // the smallest dialog; above them otherwise (a small screen, a long language), where the
    // columns have the frame's whole width.
    const int needed = projectWindowWidthNeeded();
    const int dialogMinimum = splitter_->widget(1)->minimumSizeHint().width();
    const bool beside = needed + splitter_->handleWidth() + dialogMinimum <= splitter_->width();
    const Qt::Orientation orientation = beside ? Qt::Horizontal : Qt::Vertical;
    if (splitter_->orientation() != orientation)
        splitter_->setOrientation(orientation);
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 2 || projectWindow_->isHidden())
        return;
    const int total = sizes[0] + sizes[1];
    if (!beside) {
        // As high as its rows, up to a third of the frame.
        const int rows = std::max(1, projectWindow_->topLevelItemCount());
        const int high = std::min(2 * projectWindow_->frameWidth() +
                                      projectWindow_->header()->sizeHint().height() +
                                      rows * std::max(1, projectWindow_->sizeHintForRow(0)) +
                                      projectWindow_->horizontalScrollBar()->sizeHint().height(),
                                  total / 3);
        if (sizes[0] != high)
            splitter_->setSizes({high, total - high});
        return;
    }
    if (sizes[0] >= needed)
        return;
    const int widened = std::min(needed, std::max(total / 2, total - dialogMinimum));
    if (widened > sizes[0])
        splitter_->setSizes({widened, total - widened});
}

int PlugInFrameWidget::projectWindowWidthNeeded() const {
    const QHeaderView& header = *projectWindow_->header();
    // The tree's own measure of its cells (public as the item view's).
    const QAbstractItemView& view = *projectWindow_;
    int needed = 2 * projectWindow_->frameWidth();
    for (int column = 0; column < projectWindow_->columnCount(); ++column)
        needed += std::max(header.sectionSizeHint(column), view.sizeHintForColumn(column));
    if (projectWindow_->verticalScrollBar()->isVisible())
        needed += projectWindow_->verticalScrollBar()->width();
    return needed;
}

void PlugInFrameWidget::activate(const QTreeWidgetItem* item) {
    if (item != nullptr)
        Q_EMIT deviceActivated(item->data(TagColumn, Qt::UserRole).toString());
}

void PlugInFrameWidget::showMessage(const QString& text) {
    statusBar_->showMessage(text);
}

void PlugInFrameWidget::setEmptyText(const QString& text) {
    emptyNotice_->setText(text);
}

void PlugInFrameWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PlugInFrameWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitProjectWindowLater();
}

void PlugInFrameWidget::setProgress(int percent) {
    progress_->setVisible(percent >= 0);
    if (percent >= 0)
        progress_->setValue(percent);
}

} // namespace calden::pluginframe
