#include "pluginframe/TrendWidget.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPolygonF>

namespace calden::pluginframe {

TrendWidget::TrendWidget(QWidget* parent, std::size_t capacity)
    : QWidget(parent), capacity_(std::max<std::size_t>(capacity, 2)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendWidget::addReading(double value) {
    readings_.push_back(value);
    while (readings_.size() > capacity_)
        readings_.pop_front();
    update();
}

void TrendWidget::clear() {
    readings_.clear();
    update();
}

void TrendWidget::setRange(double lower, double upper, const QString& lowerLabel,
                           const QString& upperLabel) {
    lower_ = lower;
    upper_ = upper;
    lowerLabel_ = lowerLabel;
    upperLabel_ = upperLabel;
    update();
}

QSize TrendWidget::sizeHint() const {
    return {360, 160};
}

QSize TrendWidget::minimumSizeHint() const {
    return {120, 4 * fontMetrics().height()};
}

void TrendWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));

    // The labels of the range ends stand left of the plot, centred on their lines.
    const QFontMetrics metrics = fontMetrics();
    const int labelWidth =
        std::max(metrics.horizontalAdvance(lowerLabel_), metrics.horizontalAdvance(upperLabel_));
    const int margin = metrics.height() / 2 + 2;
    const QRectF plot = QRectF(rect()).adjusted(labelWidth + 8, margin, -4, -margin);
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    QPen rangePen(palette().color(QPalette::Mid), 1, Qt::DashLine);
    painter.setPen(rangePen);
    painter.drawLine(QLineF(plot.topLeft(), plot.topRight()));
    painter.drawLine(QLineF(plot.bottomLeft(), plot.bottomRight()));
    painter.setPen(palette().color(QPalette::Text));
    const auto drawLabel = [&](const QString& label, double y) {
        const QRectF box(0, y - metrics.height() / 2.0, labelWidth + 4, metrics.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
    };
    drawLabel(upperLabel_, plot.top());
    drawLabel(lowerLabel_, plot.bottom());

    const double span = upper_ - lower_;
    const double step = plot.width() / static_cast<double>(capacity_ - 1);
    const auto pointAt = [&](std::size_t index, double value) {
        // A range without height puts every reading in the middle.
        const double share = span > 0 ? std::clamp((value - lower_) / span, 0.0, 1.0) : 0.5;
        return QPointF(plot.left() + static_cast<double>(index) * step,
                       plot.bottom() - share * plot.height());
    };

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(palette().color(QPalette::Highlight));
    // Readings that are no number break the line.
    QPolygonF line;
    const auto drawLine = [&] {
        if (line.size() == 1)
            painter.drawEllipse(line.front(), 1.5, 1.5);
        else
            painter.drawPolyline(line);
        line.clear();
    };
    for (std::size_t i = 0; i < readings_.size(); ++i) {
        if (std::isfinite(readings_[i]))
            line << pointAt(i, readings_[i]);
        else
            drawLine();
    }
    drawLine();
}

} // namespace calden::pluginframe
