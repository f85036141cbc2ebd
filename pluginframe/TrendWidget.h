#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "pluginframe/TrendAxes.h"
#include "pluginframe/TrendLog.h"

class QPainter;

namespace calden::pluginframe {

// The readings of a device over time: a line over a time axis of clock times and a value axis
// scaled so that the measuring range fills the height, with a grid, the values of its lines
// and the two ends of the range drawn as dashed lines labelled with their values. Readings
// outside the range are drawn at its end, readings that are no number and pauses in the
// readings (the device was offline) break the line.
//
// It keeps at least the last hour of readings at its read rate. Paused, the picture stands
// still while readings go on being logged; resumed, it shows the present again.
class TrendWidget : public QWidget {
    Q_OBJECT
public:
    explicit TrendWidget(std::chrono::milliseconds readInterval, QWidget* parent = nullptr);

    void addReading(const TrendSample& sample);
    void clear();
    // The range the height stands for, the decimals of its ends, and how values are written:
    // in the language `lcid` (FormNumbers), followed by `unit` (" bar"; may be empty).
    void setScale(double lower, double upper, int decimals, const QString& unit,
                  std::uint32_t lcid);
    void setPaused(bool paused);
    bool paused() const { return frozen_.has_value(); }

    // Every reading kept, also those that came while paused.
    const TrendLog& log() const { return log_; }
    // The readings the picture shows: the log, or what it held when paused.
    const TrendLog& shown() const { return frozen_ ? *frozen_ : log_; }
    // The labels of the range's ends ("16,00 bar").
    QString lowerLabel() const { return valueLabel(lower_, decimals_); }
    QString upperLabel() const { return valueLabel(upper_, decimals_); }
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
    void drawReadings(QPainter& painter, const QRectF& plot, const TimeAxis& axis) const;

    // Readings further apart than this were not taken in one go: the line breaks between them.
    const std::chrono::milliseconds lineBreakGap_;
    TrendLog log_;
    std::optional<TrendLog> frozen_;
    double lower_ = 0;
    double upper_ = 1;
    int decimals_ = 2;
    QString unit_;
    std::uint32_t lcid_ = 0;
};

} // namespace calden::pluginframe
