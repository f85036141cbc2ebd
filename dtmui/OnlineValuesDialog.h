#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "dtm/DeviceTrend.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/files/ProjectDataFile.h"
#include "dtmui/DeviceStatusPanel.h"

class QLabel;
class QPushButton;

namespace calden::pluginframe {

class ScrolledColumns;
class ServiceFunctionsPanel;
class TrendWidget;

// The online dialog of a DTM: the live measured value with its unit, a trend of the readings
// (the last hour at least) on the device's measuring range, with pause and CSV export, the
// device's status and identity (DeviceStatusPanel) and its service functions
// (ServiceFunctionsPanel). A value the device does not vouch for (it reports a sensor fault)
// is shown as not valid: in the colour of a fault, with a symbol and the words beside it.
// While the device is not online the dialog says so, keeps the trend and the last value
// (greyed) and offers no service function.
//
// The readings live in the device's DeviceTrend, which the dialog shares with its owner: the
// owner fills it and calls showLatest(); a dialog opened again finds the trend as it was. In a
// small window the dialog puts its status and service functions under the trend and scrolls.
//
// It asks nobody anything itself: exporting and the service functions are requests (the
// signals) that its owner answers.
class OnlineValuesDialog : public QWidget {
    Q_OBJECT
public:
    OnlineValuesDialog(const ProjectDevice& device, const DeviceType& type, const DtmTexts& texts,
                       std::shared_ptr<DeviceTrend> trend, QWidget* parent = nullptr);

    // Shows the newest reading of the trend and the readings that came.
    void showLatest();
    // Adds `sample` to the trend and shows it.
    void showSample(const OnlineSample& sample);
    void showStatus(const OnlineDeviceStatus& status);
    void setConnected(bool connected);
    void retranslate(const DtmTexts& texts);
    // The value as last shown, e.g. "12.35 bar" (empty before the first reading), and whether
    // it is shown as not valid, with the words beside it.
    QString valueText() const;
    bool valueShownNotValid() const;

    const TrendWidget& trend() const { return *trend_; }
    const DeviceTrend& deviceTrend() const { return *readings_; }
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
    void showValue();
    void updateButtons();

    const std::string tag_;
    const std::string variableId_; // what the device measures
    const ProjectDevice projectDevice_;
    const std::string unitParameter_;
    DtmTexts texts_;
    std::shared_ptr<DeviceTrend> readings_;
    std::uint64_t shownStart_; // the trend's start the picture shows
    bool connected_ = false;
    bool loopTestActive_ = false;
    OnlineDeviceStatus deviceStatus_;

    ScrolledColumns* body_;
    QLabel* caption_;
    QLabel* tagCaption_;
    QLabel* connectionCaption_;
    QLabel* connection_;
    QLabel* measuredVariable_;
    QLabel* value_;
    QLabel* valueStateIcon_;
    QLabel* valueState_;
    QLabel* trendCaption_;
    TrendWidget* trend_;
    QPushButton* pause_;
    QPushButton* export_;
    DeviceStatusPanel* status_;
    ServiceFunctionsPanel* service_;
};

} // namespace calden::pluginframe
