/*
 * Draws logged readings as a line over a grid of values and clock times. New samples go into log_,
 * while the picture and the time labels read shown(), which is a frozen copy during a pause.
 * Changes of state only request a repaint through update(); paintEvent then works out the layout
 * and both axes anew from the members and leaves the line itself to drawReadings. timeAxis()
 * serves both the picture and timeLabels(), so the two work from the same ticks.
 */
#include "pluginframe/TrendWidget.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QPainter>
#include <QPolygonF>

#include "pluginframe/FormNumbers.h"

namespace calden::pluginframe {

namespace {

QDateTime localTime(TrendTime at) {
    return QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count());
}

QString clockLabel(TrendTime at, bool withSeconds) {
    return localTime(at).toString(withSeconds ? QStringLiteral("HH:mm:ss")
                                              : QStringLiteral("HH:mm"));
}

} // namespace

// An interval below 1 ms counts as 1 ms for the gap. At 1000 ms the line breaks only when two
// readings lie more than 4000 ms apart, so three missed readings are still bridged.
TrendWidget::TrendWidget(std::chrono::milliseconds readInterval, QWidget* parent)
    : QWidget(parent), lineBreakGap_(4 * std::max(readInterval, std::chrono::milliseconds{1})),
      log_(TrendLog::CapacityFor(readInterval)) {
    // Qt then does not erase the background before painting: paintEvent has to fill the whole
    // widget itself, or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendWidget::addReading(const TrendSample& sample) {
    log_.add(sample);
    if (!paused())
        update();
}

void TrendWidget::clear() {
    log_.clear();
    // The copy is emptied, not dropped, so a paused widget stays paused and shows an empty picture
    // until it is resumed.
    if (frozen_)
        frozen_->clear();
    update();
}

void TrendWidget::setScale(double lower, double upper, int decimals, const QString& unit,
                           std::uint32_t lcid) {
    lower_ = lower;
    upper_ = upper;
    decimals_ = decimals;
    unit_ = unit;
    lcid_ = lcid;
    update();
}

void TrendWidget::setPaused(bool paused) {
    // Pausing twice must not copy the log again: the picture would jump to the readings that came
    // in the meantime.
    if (paused == this->paused())
        return;
    if (paused)
        frozen_ = log_;
    else
        frozen_.reset();
    update();
}

QString TrendWidget::valueLabel(double value, int decimals) const {
    return FormNumbers(lcid_).fixed(value, decimals) + unit_;
}

std::optional<TimeAxis> TrendWidget::timeAxis() const {
    const TrendLog& readings = shown();
    if (readings.empty())
        return std::nullopt;
    const TrendTime newest = readings.newest().at;
    // The offset in force at the newest reading places the ticks of the whole axis.
    const std::chrono::seconds offset{localTime(newest).offsetFromUtc()};
    return TimeAxisFor(readings.oldest().at, newest, offset);
}

QStringList TrendWidget::timeLabels() const {
    QStringList labels;
    if (const std::optional<TimeAxis> axis = timeAxis()) {
        for (const TrendTime tick : axis->ticks)
            labels << clockLabel(tick, axis->withSeconds);
    }
    return labels;
}

QSize TrendWidget::sizeHint() const {
    return {420, 200};
}

QSize TrendWidget::minimumSizeHint() const {
    return {160, 6 * fontMetrics().height()};
}

void TrendWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));

    // Value labels stand left of the plot, centred on their lines; clock times below it,
    // centred on theirs (the last one at the right edge, hence the right margin).
    const QFontMetrics metrics = fontMetrics();
    const ValueAxis values = ValueAxisFor(lower_, upper_);
    int labelWidth =
        std::max(metrics.horizontalAdvance(lowerLabel()), metrics.horizontalAdvance(upperLabel()));
    for (const double tick : values.ticks)
        labelWidth =
            std::max(labelWidth, metrics.horizontalAdvance(valueLabel(tick, values.decimals)));
    const int lineHeight = metrics.height();
    // Measured with seconds even when the labels go without them, so the plot keeps its width when
    // the label format changes.
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
    const QRectF plot = QRectF(rect()).adjusted(labelWidth + 8, lineHeight / 2.0 + 2,
                                                -(timeWidth / 2.0 + 2), -(lineHeight + 6));
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    const double span = upper_ - lower_;
    // Pixel rows count downwards, hence the subtraction from the bottom: in a range of 0 to 16 a
    // value of 4 has the share 0.25 and lies a quarter of the height above the bottom edge.
    const auto yOf = [&](double value) {
        // A range without height puts every reading in the middle.
        const double share = span > 0 ? std::clamp((value - lower_) / span, 0.0, 1.0) : 0.5;
        return plot.bottom() - share * plot.height();
    };
    const auto drawValueLabel = [&](const QString& label, double y) {
        const QRectF box(0, y - lineHeight / 2.0, labelWidth + 4, lineHeight);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
    };

    // The grid, and the values of its lines where they leave room for the range's ends.
    const QPen gridPen(palette().color(QPalette::Midlight), 1);
    const QPen textPen(palette().color(QPalette::Text));
    for (const double tick : values.ticks) {
        const double y = yOf(tick);
        if (std::abs(y - plot.top()) < 0.5 || std::abs(y - plot.bottom()) < 0.5)
            continue; // the range's own line
        painter.setPen(gridPen);
        painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
        if (std::abs(y - plot.top()) >= lineHeight && std::abs(y - plot.bottom()) >= lineHeight) {
            painter.setPen(textPen);
            drawValueLabel(valueLabel(tick, values.decimals), y);
        }
    }
    const std::optional<TimeAxis> axis = timeAxis();
    if (axis) {
        // The axis spans at least one minute, so the divisor is not zero even with a single
        // reading. In a window of 600000 ms, a tick 150000 ms after the start lies at a quarter of
        // the width.
        const double window = static_cast<double>((axis->end - axis->start).count());
        double labelsEnd = -1; // where the last label drawn ends: labels never overlap
        for (const TrendTime tick : axis->ticks) {
            const double x = plot.left() + static_cast<double>((tick - axis->start).count()) /
                                               window * plot.width();
            painter.setPen(gridPen);
            painter.drawLine(QLineF(x, plot.top(), x, plot.bottom()));
            const QString label = clockLabel(tick, axis->withSeconds);
            const double width = metrics.horizontalAdvance(label);
            // The column left of the plot belongs to the value labels.
            if (x - width / 2 <= labelsEnd || x - width / 2 < plot.left() - 2)
                continue;
            painter.setPen(textPen);
            painter.drawText(QRectF(x - width / 2, plot.bottom() + 3, width, lineHeight),
                             Qt::AlignCenter, label);
            // One space of distance is kept, so that neighbouring times do not read as one.
            labelsEnd = x + width / 2 + metrics.horizontalAdvance(QLatin1Char(' '));
        }
    }

    // The ends of the measuring range.
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    painter.drawLine(QLineF(plot.topLeft(), plot.topRight()));
    painter.drawLine(QLineF(plot.bottomLeft(), plot.bottomRight()));
    painter.setPen(textPen);
    drawValueLabel(upperLabel(), plot.top());
    drawValueLabel(lowerLabel(), plot.bottom());

    // Drawn last, so that the line lies on top of the grid and the dashed range ends.
    if (axis)
        drawReadings(painter, plot, *axis);
}

void TrendWidget::drawReadings(QPainter& painter, const QRectF& plot, const TimeAxis& axis) const {
    const TrendLog& readings = shown();
    const double window = static_cast<double>((axis.end - axis.start).count());
    const double span = upper_ - lower_;
    // The same vertical mapping as in paintEvent, so readings and grid lines agree. Only finite
    // values may come here: clamp would pass a NaN on into the point.
    const auto pointOf = [&](const TrendSample& sample) {
        const double share = span > 0 ? std::clamp((sample.value - lower_) / span, 0.0, 1.0) : 0.5;
        return QPointF(plot.left() + static_cast<double>((sample.at - axis.start).count()) /
                                         window * plot.width(),
                       plot.bottom() - share * plot.height());
    };

    painter.save();
    // A reading from before the start maps to a point left of the plot, and the clip cuts its line
    // at the edge. The two extra pixels keep the pen's width whole along the borders.
    painter.setClipRect(plot.adjusted(-2, -2, 2, 2));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(palette().color(QPalette::Highlight));
    QPolygonF line;
    // Ends the current stretch and empties it for the next. A lone point would give no visible
    // line and becomes a dot; an empty stretch draws nothing, so breaks may follow one another.
    const auto drawLine = [&] {
        if (line.size() == 1)
            painter.drawEllipse(line.front(), 1.5, 1.5);
        else if (line.size() > 1)
            painter.drawPolyline(line);
        line.clear();
    };
    // From the last reading before the picture's start, so that the line enters from the left.
    std::size_t first = 0;
    // With a start of 12:00:00 and readings at 11:59:58, 11:59:59 and 12:00:01, the loop stops at
    // 11:59:59.
    while (first + 1 < readings.size() && readings[first + 1].at <= axis.start)
        ++first;
    for (std::size_t i = first; i < readings.size(); ++i) {
        const TrendSample& sample = readings[i];
        // The break comes before the sample is added, so this sample opens the new stretch. The
        // gap is measured from the previous reading even if that one was no number.
        if (i > first && sample.at - readings[i - 1].at > lineBreakGap_)
            drawLine();
        if (std::isfinite(sample.value))
            line << pointOf(sample);
        else
            drawLine();
    }
    // No break follows the last stretch, so it is drawn here.
    drawLine();
    painter.restore();
}

} // namespace calden::pluginframe
