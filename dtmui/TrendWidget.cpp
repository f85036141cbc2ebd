/*
 * Draws a log of readings as a curve over clock time, with a grid, dashed lines at the ends of the
 * measuring range and hatching over faults. The setters store state and ask for a repaint;
 * paintEvent works out both axes anew and paints from back to front: background, grid, faults,
 * range ends with the value labels, curve. Axes and drawing read through shown(), which is the
 * live log or, while paused, a copy of it, so they agree on the same readings.
 */
#include "dtmui/TrendWidget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QDateTime>
#include <QPainter>
#include <QPolygonF>

#include "dtm/FormNumbers.h"

namespace calden::pluginframe {

namespace {

// The colour of a fault, as the forms mark a refused entry.
const QColor kFaultColour(0xc6, 0x28, 0x28);

// The count is taken as milliseconds since 1970 in UTC; the result is in the computer's own time
// zone.
QDateTime localTime(TrendTime at) {
    return QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count());
}

QString clockLabel(TrendTime at, bool withSeconds) {
    return localTime(at).toString(withSeconds ? QStringLiteral("HH:mm:ss")
                                              : QStringLiteral("HH:mm"));
}

// A reading can be vouched for and still be no number: it then breaks the line but is not hatched,
// since drawFaults looks at valid alone.
bool drawable(const TrendSample& sample) {
    return sample.valid && std::isfinite(sample.value);
}

} // namespace

// Four read intervals, so that a few lost readings do not break the line: reading every 1000 ms
// gives 4000 ms. An interval of zero or less counts as 1 ms, which keeps the gap positive.
TrendWidget::TrendWidget(const TrendLog& log, std::chrono::milliseconds readInterval,
                         QWidget* parent)
    : QWidget(parent), log_(log),
      lineBreakGap_(4 * std::max(readInterval, std::chrono::milliseconds{1})) {
    // Qt does not clear the background any more, so paintEvent has to fill the whole widget before
    // it may return early.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A paused picture is drawn from the copy, which new readings do not change.
void TrendWidget::logChanged() {
    if (!paused())
        update();
}

// The pause stays on; only the copy is replaced by what the log holds now. The log therefore has
// to be started anew before this is called, or the old readings are copied again.
void TrendWidget::restart() {
    if (frozen_)
        frozen_ = log_;
    update();
}

void TrendWidget::setScale(double lower, double upper, const QString& unit,
                           const LanguageConventions& language) {
    lower_ = lower;
    upper_ = upper;
    unit_ = unit;
    language_ = language;
    update();
}

void TrendWidget::setPaused(bool paused) {
    // Pausing twice must not copy again: that would move the frozen picture on to the present.
    if (paused == this->paused())
        return;
    if (paused)
        frozen_ = log_;
    else
        frozen_.reset();
    update();
}

QString TrendWidget::valueLabel(double value, int decimals) const {
    return FormNumbers(language_).fixed(value, decimals) + unit_;
}

// newest() and oldest() are asked only when there is a reading. The UTC offset at the newest
// reading serves the whole axis, even if the clocks were changed within it.
std::optional<TimeAxis> TrendWidget::timeAxis() const {
    const TrendLog& readings = shown();
    if (readings.empty())
        return std::nullopt;
    const TrendTime newest = readings.newest().at;
    const std::chrono::seconds offset{localTime(newest).offsetFromUtc()};
    return TimeAxisFor(readings.oldest().at, newest, offset);
}

std::size_t TrendWidget::firstDrawn(const TimeAxis& axis) const {
    const TrendLog& readings = shown();
    std::size_t first = 0;
    // Relies on the times ascending. With a start at 10 s and readings at 5, 8 and 12 s the result
    // is 1, the reading at 8 s. It is 0 when the first reading already lies after the start, and
    // for an empty log.
    while (first + 1 < readings.size() && readings[first + 1].at <= axis.start)
        ++first;
    return first;
}

ValueScale TrendWidget::valueScale() const {
    // NaN means no value so far. It needs its own test below, because comparing with NaN is false
    // and the first value would not be taken. With nothing drawable, ValueScaleFor receives NaN
    // for both.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double lowest = kNone;
    double highest = kNone;
    if (const std::optional<TimeAxis> axis = timeAxis()) {
        const TrendLog& readings = shown();
        // Begins where the drawing begins, so the reading just before the axis start counts
        // towards the scale too.
        for (std::size_t i = firstDrawn(*axis); i < readings.size(); ++i) {
            if (!drawable(readings[i]))
                continue;
            const double value = readings[i].value;
            if (std::isnan(lowest) || value < lowest)
                lowest = value;
            if (std::isnan(highest) || value > highest)
                highest = value;
        }
    }
    return ValueScaleFor(lower_, upper_, lowest, highest);
}

QStringList TrendWidget::gridLabels() const {
    const ValueScale scale = valueScale();
    QStringList labels;
    for (const double tick : scale.grid.ticks)
        labels << valueLabel(tick, scale.decimals);
    return labels;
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
    const ValueScale scale = valueScale();
    int labelWidth =
        std::max(metrics.horizontalAdvance(lowerLabel()), metrics.horizontalAdvance(upperLabel()));
    for (const double tick : scale.grid.ticks)
        labelWidth =
            std::max(labelWidth, metrics.horizontalAdvance(valueLabel(tick, scale.decimals)));
    const int lineHeight = metrics.height();
    // Measured with seconds, the longer of the two clock formats, so the right margin does for
    // both.
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
    const QRectF plot = QRectF(rect()).adjusted(labelWidth + 8, lineHeight / 2.0 + 2,
                                                -(timeWidth / 2.0 + 2), -(lineHeight + 6));
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    const double span = scale.top - scale.bottom;
    // Pixel rows count downwards, hence the subtraction. On a scale from 0 to 16 the value 4 has
    // the share 0.25, which in a plot 200 high is 50 above the bottom.
    const auto yOf = [&](double value) {
        // A range without height puts every reading in the middle.
        const double share = span > 0 ? std::clamp((value - scale.bottom) / span, 0.0, 1.0) : 0.5;
        return plot.bottom() - share * plot.height();
    };
    const QPen textPen(palette().color(QPalette::Text));
    // Labels never overlap: the range's ends come first, grid values where room is left.
    std::vector<double> labelled;
    const auto drawValueLabel = [&](double value, bool always) {
        const double y = yOf(value);
        const bool free = std::all_of(labelled.begin(), labelled.end(), [&](double other) {
            return std::abs(other - y) >= lineHeight;
        });
        if (!always && !free)
            return;
        painter.setPen(textPen);
        const QRectF box(0, y - lineHeight / 2.0, labelWidth + 4, lineHeight);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, valueLabel(value, scale.decimals));
        labelled.push_back(y);
    };

    // The grid.
    const QPen gridPen(palette().color(QPalette::Midlight), 1);
    // The grid values whose lines were drawn; they are labelled only after the range's ends have
    // taken their places.
    std::vector<double> gridLines;
    for (const double tick : scale.grid.ticks) {
        const double y = yOf(tick);
        if (std::abs(y - yOf(lower_)) < 0.5 || std::abs(y - yOf(upper_)) < 0.5)
            continue; // the range's own line
        painter.setPen(gridPen);
        painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
        gridLines.push_back(tick);
    }
    const std::optional<TimeAxis> axis = timeAxis();
    if (axis) {
        // Positions on the time axis are fractions of this length, so the axis has to end later
        // than it starts.
        const double window = static_cast<double>((axis->end - axis->start).count());
        double labelsEnd = -1; // where the last label drawn ends: labels never overlap
        for (const TrendTime tick : axis->ticks) {
            const double x = plot.left() + static_cast<double>((tick - axis->start).count()) /
                                               window * plot.width();
            painter.setPen(gridPen);
            painter.drawLine(QLineF(x, plot.top(), x, plot.bottom()));
            const QString label = clockLabel(tick, axis->withSeconds);
            // A line stays even if its label is dropped. With labels 40 wide and a space of 4, the
            // one at 100 reserves up to 124; one at 140 would begin at 120 and is dropped, one at
            // 150 begins at 130 and is drawn.
            const double width = metrics.horizontalAdvance(label);
            // The column left of the plot belongs to the value labels.
            if (x - width / 2 <= labelsEnd || x - width / 2 < plot.left() - 2)
                continue;
            painter.setPen(textPen);
            painter.drawText(QRectF(x - width / 2, plot.bottom() + 3, width, lineHeight),
                             Qt::AlignCenter, label);
            labelsEnd = x + width / 2 + metrics.horizontalAdvance(QLatin1Char(' '));
        }
        // Painted before the range's ends and the curve, which stay visible on top of the
        // hatching.
        drawFaults(painter, plot, *axis);
    }

    // The ends of the measuring range, and the values of the grid's lines.
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    for (const double end : {lower_, upper_})
        painter.drawLine(QLineF(plot.left(), yOf(end), plot.right(), yOf(end)));
    drawValueLabel(upper_, true);
    drawValueLabel(lower_, true);
    for (const double tick : gridLines)
        drawValueLabel(tick, false);

    if (axis)
        drawReadings(painter, plot, *axis, scale);
}

void TrendWidget::drawFaults(QPainter& painter, const QRectF& plot, const TimeAxis& axis) const {
    const TrendLog& readings = shown();
    const double window = static_cast<double>((axis.end - axis.start).count());
    // The first reading may lie before the axis start; clamping lets its band begin at the plot's
    // left edge.
    const auto xOf = [&](TrendTime at) {
        return std::clamp(plot.left() + static_cast<double>((at - axis.start).count()) / window *
                                            plot.width(),
                          plot.left(), plot.right());
    };
    painter.save();
    painter.setPen(Qt::NoPen);
    QColor shade = kFaultColour;
    shade.setAlpha(40);
    // Each reading not vouched for covers the time to the next one (a pause in the readings
    // aside): hatched, so that it shows without colour too.
    for (std::size_t i = firstDrawn(axis); i < readings.size(); ++i) {
        if (readings[i].valid)
            continue;
        const TrendTime from = readings[i].at;
        // With a gap of 4 s, a fault followed by a reading 1 s later is hatched for that second.
        // If the next comes after 10 s, or there is none yet, a strip 2 pixels wide marks it.
        const bool nextInOneGo =
            i + 1 < readings.size() && readings[i + 1].at - from <= lineBreakGap_;
        const double left = xOf(from);
        const double right = std::max(nextInOneGo ? xOf(readings[i + 1].at) : left, left + 2);
        const QRectF band(left, plot.top(), right - left, plot.height());
        painter.fillRect(band, shade);
        painter.fillRect(band, QBrush(kFaultColour, Qt::BDiagPattern));
    }
    painter.restore();
}

void TrendWidget::drawReadings(QPainter& painter, const QRectF& plot, const TimeAxis& axis,
                               const ValueScale& scale) const {
    const TrendLog& readings = shown();
    const double window = static_cast<double>((axis.end - axis.start).count());
    const double span = scale.top - scale.bottom;
    // Unlike in drawFaults, x is not clamped: moving the point before the start onto the edge
    // would change the slope of the line's first piece. The clip cuts off what lies outside.
    const auto pointOf = [&](const TrendSample& sample) {
        const double share =
            span > 0 ? std::clamp((sample.value - scale.bottom) / span, 0.0, 1.0) : 0.5;
        return QPointF(plot.left() + static_cast<double>((sample.at - axis.start).count()) /
                                         window * plot.width(),
                       plot.bottom() - share * plot.height());
    };

    painter.save();
    // A little wider than the plot, so that a line running along its edge keeps its full
    // thickness.
    painter.setClipRect(plot.adjusted(-2, -2, 2, 2));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // For the dots of single readings; a polyline is not filled.
    painter.setBrush(palette().color(QPalette::Highlight));
    QPolygonF line;
    // Draws the piece gathered so far and begins an empty one. A single point makes no line, so it
    // becomes a dot, as with one good reading between two faults.
    const auto drawLine = [&] {
        if (line.size() == 1)
            painter.drawEllipse(line.front(), 1.5, 1.5);
        else if (line.size() > 1)
            painter.drawPolyline(line);
        line.clear();
    };
    const std::size_t first = firstDrawn(axis);
    for (std::size_t i = first; i < readings.size(); ++i) {
        const TrendSample& sample = readings[i];
        // The counterpart of the test in drawFaults: readings exactly lineBreakGap_ apart still
        // belong together. The distance is to the previous reading in the log, drawable or not.
        if (i > first && sample.at - readings[i - 1].at > lineBreakGap_)
            drawLine();
        if (drawable(sample))
            line << pointOf(sample);
        else
            drawLine();
    }
    // The last piece has no break after it to draw it.
    drawLine();
    painter.restore();
}

} // namespace calden::pluginframe
