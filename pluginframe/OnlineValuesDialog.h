#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QWidget>

#include "pluginframe/DtmTexts.h"
#include "pluginframe/ProjectDataFile.h"

class QLabel;

namespace calden::pluginframe {

class TrendWidget;

// One reading of a device while it is online.
struct OnlineSample {
    std::chrono::milliseconds at{0}; // scheduler time of the reading
    double value = 0;
    std::string unitParameter; // the parameter that holds the unit ("PressureUnit", ...)
    std::string unit;          // the choice id of the unit ("bar", "degC", ...)
    double rangeLower = 0;
    double rangeUpper = 1;
};

// The online dialog of a DTM: the live measured value with its unit, and a trend of the recent
// readings scaled to the device's measuring range. While the device is not online it says so
// and keeps the trend and the last value it has (greyed). The trend starts anew when the unit
// changes, as its readings would no longer compare.
class OnlineValuesDialog : public QWidget {
    Q_OBJECT
public:
    OnlineValuesDialog(const ProjectDevice& device, const DtmTexts& texts,
                       QWidget* parent = nullptr);

    void showSample(const OnlineSample& sample);
    void setConnected(bool connected);
    void retranslate(const DtmTexts& texts);
    // The value as last shown, e.g. "12.35 bar" (empty before the first reading).
    QString valueText() const;

private:
    void applyTexts();
    void showValue(const OnlineSample& sample);

    const std::string tag_;
    const std::string type_;
    DtmTexts texts_;
    bool connected_ = false;
    std::optional<OnlineSample> lastSample_;

    QLabel* caption_;
    QLabel* tagCaption_;
    QLabel* connectionCaption_;
    QLabel* connection_;
    QLabel* measuredVariable_;
    QLabel* value_;
    QLabel* trendCaption_;
    TrendWidget* trend_;
};

} // namespace calden::pluginframe
