#include "dtmui/WrappingStatusBar.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace calden::pluginframe {

WrappingStatusBar::WrappingStatusBar(QWidget* parent)
    : QStatusBar(parent), message_(new QLabel(this)) {
    message_->setObjectName(QStringLiteral("StatusMessage"));
    // File names in messages may hold anything, also what looks like markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // A long message can be selected and copied, say into a report of a fault.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Permanent, so that the bar never hides it while it shows a message; the stretch gives
    // it every pixel the other widgets leave.
    addPermanentWidget(message_, 1);
    connect(this, &QStatusBar::messageChanged, message_, &QLabel::setText);
}

void WrappingStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
}

} // namespace calden::pluginframe
