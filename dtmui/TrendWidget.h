#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "dtm/TrendAxes.h"
#include "dtm/TrendLog.h"
#include "localization/LanguageConventions.h"

class QPainter;

namespace calden::pluginframe {

// The readings of a device over time: a line over a time axis of clock times and a value axis
// on which the measuring range fills the height, with a grid, the values of its lines and the
// two ends of the range drawn as dashed lines labelled with their values. Readings beyond the
// range keep their true height: the axis widens to them (after a re-range the earlier
// readings stay where they were). Readings that are no number and pauses in the readings (the
// device was offline) break the line; readings the device did not vouch for (a sensor fault)
// are left out of the line and their time is hatched in the colour of a fault.
//
// It draws a log that someone else keeps and fills (`log` outlives the widget); logChanged()
// shows what came. Paused, the picture stands still while the log goes on; resumed, it shows
// the present again.
class TrendWidget : public QWidget {
    Q_OBJECT
public:
    TrendWidget(const TrendLog& log, std::chrono::milliseconds readInterval,
                QWidget* parent = nullptr);

    // The log has new readings.
    void logChanged();
    // The log started anew: a paused picture of the old one goes too.
    void restart();
    // The measuring range and how values are written: in `language` (FormNumbers),
    // followed by `unit` (" bar"; may be empty).
    void setScale(double lower, double upper, const QString& unit,
                  const LanguageConventions& language);
    void setPaused(bool paused);
    bool paused() const { return frozen_.has_value(); }

    // Every reading kept, also those that came while paused.
    const TrendLog& log() const { return log_; }
    // The readings the picture shows: the log, or what it held when paused.
    const TrendLog& shown() const { return frozen_ ? *frozen_ : log_; }
    // What the height spans now, the readings shown taken into account.
    ValueScale valueScale() const;
    // The labels of the range's ends ("16 bar") and of the grid's lines, bottom to top, all
    // with the axis's decimals (the picture leaves out those that find no room).
    QString lowerLabel() const { return valueLabel(lower_, valueScale().decimals); }
    QString upperLabel() const { return valueLabel(upper_, valueScale().decimals); }
    QStringList gridLabels() const;
    // The clock times of the time axis's grid lines, left to right (the picture leaves out
    // those that find no room); none before the first reading.
    QStringList timeLabels() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString valueLabel(double value, int decimals) const;
    std::optional<TimeAxis> timeAxis() const;
    // The index of the first reading the picture draws: the last one before its start, so that
    // the line enters from the left.
    std::size_t firstDrawn(const TimeAxis& axis) const;
    void drawFaults(QPainter& painter, const QRectF& plot, const TimeAxis& axis) const;
    void drawReadings(QPainter& painter, const QRectF& plot, const TimeAxis& axis,
                      const ValueScale& scale) const;

    const TrendLog& log_;
    // Readings further apart than this were not taken in one go: the line breaks between them.
    const std::chrono::milliseconds lineBreakGap_;
    std::optional<TrendLog> frozen_;
    double lower_ = 0;
    double upper_ = 1;
    QString unit_;
    LanguageConventions language_;
};

} // namespace calden::pluginframe
