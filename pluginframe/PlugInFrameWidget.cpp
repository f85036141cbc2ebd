#include "pluginframe/PlugInFrameWidget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calden::pluginframe {

PlugInFrameWidget::PlugInFrameWidget(QWidget* parent)
    : QWidget(parent), projectWindow_(new QTreeWidget), dialogs_(new QTabWidget),
      emptyNotice_(new QLabel), statusBar_(new QStatusBar), progress_(new QProgressBar) {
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

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(projectWindow_);
    splitter->addWidget(dialogArea);
    splitter->setStretchFactor(1, 1);
    // Wide enough for tag, type and connection with its state icon.
    splitter->setSizes({340, 660});
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusBar_);

    connect(dialogs_, &QTabWidget::currentChanged, this, [this, stack] {
        stack->setCurrentWidget(dialogs_->count() > 0 ? static_cast<QWidget*>(dialogs_)
                                                      : emptyNotice_);
    });
    stack->setCurrentWidget(emptyNotice_);
    projectWindow_->installEventFilter(this);
    connect(projectWindow_, &QTreeWidget::itemDoubleClicked, this,
            [this](const QTreeWidgetItem* item) { activate(item); });
}

bool PlugInFrameWidget::eventFilter(QObject* watched, QEvent* event) {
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

void PlugInFrameWidget::setProgress(int percent) {
    progress_->setVisible(percent >= 0);
    if (percent >= 0)
        progress_->setValue(percent);
}

} // namespace calden::pluginframe
