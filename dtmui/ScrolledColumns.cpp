#include "dtmui/ScrolledColumns.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QScrollBar>

namespace calden::pluginframe {

ScrolledColumns::ScrolledColumns(Width width, QWidget* parent)
    : QScrollArea(parent), head_(new QVBoxLayout),
      columns_(new QBoxLayout(QBoxLayout::LeftToRight)), first_(new QVBoxLayout),
      second_(new QVBoxLayout) {
    auto* body = new QWidget(this); // owned by the scroll area once set as its widget
    body->setObjectName(QStringLiteral("pageBody"));
    auto* layout = new QVBoxLayout(body);
    layout->addLayout(head_);
    layout->addLayout(columns_, 1);
    for (QVBoxLayout* column : {head_, first_, second_})
        column->setContentsMargins(0, 0, 0, 0);
    const bool shared = width == Width::Shared;
    columns_->addLayout(first_, shared ? 3 : 0);
    columns_->addLayout(second_, shared ? 2 : 0);
    if (!shared)
        columns_->addStretch(1);
    setWidget(body);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Texts of another language change what the columns need.
    body->installEventFilter(this);
}

bool ScrolledColumns::sideBySide() const {
    return columns_->direction() == QBoxLayout::LeftToRight;
}

void ScrolledColumns::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    arrange();
}

bool ScrolledColumns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        arrange();
        updateGeometry(); // the narrowest column may have changed
    }
    return QScrollArea::eventFilter(watched, event);
}

QSize ScrolledColumns::minimumSizeHint() const {
    const QMargins margins = widget()->layout()->contentsMargins();
    const int column = std::max({head_->minimumSize().width(), first_->minimumSize().width(),
                                 second_->minimumSize().width()});
    return {column + margins.left() + margins.right() + 2 * frameWidth() +
                verticalScrollBar()->sizeHint().width(),
            QScrollArea::minimumSizeHint().height()};
}

void ScrolledColumns::arrange() {
    // The room the body gets, a vertical scroll bar taken off (the columns are tall), against
    // the first column at its least and the second at the width it asks for. Neither depends
    // on how the columns stand now, so the choice never flips back and forth.
    const QMargins margins = widget()->layout()->contentsMargins();
    const int room = width() - frameWidth() * 2 - verticalScrollBar()->sizeHint().width() -
                     margins.left() - margins.right();
    const int needed = first_->minimumSize().width() + std::max(columns_->spacing(), 0) +
                       second_->sizeHint().width();
    columns_->setDirection(room >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

} // namespace calden::pluginframe
