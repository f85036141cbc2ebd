#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QWidget>

#include "pluginframe/DeviceStatusPanel.h"
#include "pluginframe/DeviceType.h"
#include "pluginframe/DtmTexts.h"
#include "pluginframe/ProjectDataFile.h"
#include "pluginframe/TrendLog.h"

class QLabel;
class QPushButton;

namespace calden::pluginframe {

class ServiceFunctionsPanel;
class TrendWidget;

// One reading of a device while it is online.
struct OnlineSample {
    TrendTime at; // date and time of the reading
    double value = 0;
    std::string unitParameter; // the parameter that holds the unit ("PressureUnit", ...)
    std::string unit;          // the choice id of the unit ("bar", "degC", ...)
    double rangeLower = 0;
    double rangeUpper = 1;
};

// The online dialog of a DTM: the live measured value with its unit, a trend of the readings
// (the last hour at least) scaled to the device's measuring range, with pause and CSV export,
// the device's status and identity (DeviceStatusPanel) and its service functions
// (ServiceFunctionsPanel). While the device is not online it says so, keeps the trend and the
// last value it has (greyed) and offers no service function. The trend starts anew when the
// unit changes, as its readings would no longer compare.
//
// It asks nobody anything itself: exporting and the service functions are requests (the
// signals) that its owner answers.
class OnlineValuesDialog : public QWidget {
    Q_OBJECT
public:
    // `readInterval`: how often the device is read, for the trend to keep an hour of it.
    OnlineValuesDialog(const ProjectDevice& device, const DeviceType& type, const DtmTexts& texts,
                       std::chrono::milliseconds readInterval, QWidget* parent = nullptr);

    void showSample(const OnlineSample& sample);
    void showStatus(const OnlineDeviceStatus& status);
    void setConnected(bool connected);
    void retranslate(const DtmTexts& texts);
    // The value as last shown, e.g. "12.35 bar" (empty before the first reading).
    QString valueText() const;

    const TrendWidget& trend() const { return *trend_; }
    // The unit of the trend's readings as the project file names it ("bar"); empty before the
    // first reading.
    std::string trendUnit() const;

Q_SIGNALS:
    void exportRequested();
    void loopTestStartRequested(double milliamps);
    void loopTestEndRequested();
    void zeroTrimRequested();
    void factoryResetRequested();

private:
    void applyTexts();
    void showValue(const OnlineSample& sample);
    void updateButtons();

    const std::string tag_;
    const std::string variableId_; // what the device measures
    DtmTexts texts_;
    bool connected_ = false;
    bool loopTestActive_ = false;
    std::optional<OnlineSample> lastSample_;

    QLabel* caption_;
    QLabel* tagCaption_;
    QLabel* connectionCaption_;
    QLabel* connection_;
    QLabel* measuredVariable_;
    QLabel* value_;
    QLabel* trendCaption_;
    TrendWidget* trend_;
    QPushButton* pause_;
    QPushButton* export_;
    DeviceStatusPanel* status_;
    ServiceFunctionsPanel* service_;
};

} // namespace calden::pluginframe
