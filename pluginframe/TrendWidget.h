#pragma once

#include <cstddef>
#include <deque>

#include <QString>
#include <QWidget>

namespace calden::pluginframe {

// The recent readings of a device as a line, scaled so that the measuring range fills the
// height, with the two ends of the range drawn as lines labelled with their values. Readings
// outside the range are drawn at its end. It keeps at most `capacity` readings: once full, the
// oldest drops out and the line moves to the left.
class TrendWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kDefaultCapacity = 240;

    explicit TrendWidget(QWidget* parent = nullptr, std::size_t capacity = kDefaultCapacity);

    void addReading(double value);
    void clear();
    // The range the height stands for, and the labels of its ends (e.g. "16.00 bar").
    void setRange(double lower, double upper, const QString& lowerLabel, const QString& upperLabel);

    const std::deque<double>& readings() const { return readings_; }
    std::size_t capacity() const { return capacity_; }
    const QString& lowerLabel() const { return lowerLabel_; }
    const QString& upperLabel() const { return upperLabel_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::size_t capacity_;
    std::deque<double> readings_;
    double lower_ = 0;
    double upper_ = 1;
    QString lowerLabel_;
    QString upperLabel_;
};

} // namespace calden::pluginframe
