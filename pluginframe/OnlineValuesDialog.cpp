/*
 * Shows a device's live value, trend, status and service functions, and passes the user's requests
 * on as signals. Samples, status and connection state are pushed in from outside; the last sample,
 * the connection flag and the loop test flag are kept, so that the display can be rebuilt at any
 * time. applyTexts is that rebuild: it runs at the end of construction, after a language change
 * and when the trend is paused or resumed. updateButtons derives what can be clicked from the kept
 * state and the trend's log.
 */
#include "pluginframe/OnlineValuesDialog.h"

#include <algorithm>
#include <cmath>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pluginframe/DialogParts.h"
#include "pluginframe/FormNumbers.h"
#include "pluginframe/ServiceFunctionsPanel.h"
#include "pluginframe/SimulatedDevice.h"
#include "pluginframe/TrendWidget.h"

namespace calden::pluginframe {

namespace {

// About four significant digits over the measuring range: 2 decimals for 0..16 bar, 1 for
// -200..850 °C.
int decimalsFor(double lower, double upper) {
    // Three minus the power of ten of the span: 16 gives 3 - 1 = 2 and 0.25 gives 3 - (-1) = 4. A
    // span of 1050 would give 0 and is raised to 1; very small spans stop at 6.
    const double span = std::abs(upper - lower);
    // Without this exit a zero span would make log10 minus infinity, and converting that or a NaN
    // to int is undefined.
    if (!std::isfinite(span) || span <= 0)
        return 2;
    return std::clamp(3 - static_cast<int>(std::floor(std::log10(span))), 1, 6);
}

} // namespace

// The widgets are created in the initializer list with this dialog as parent, so Qt deletes them
// with it and the raw pointers stay valid for its lifetime.
OnlineValuesDialog::OnlineValuesDialog(const ProjectDevice& device, const DeviceType& type,
                                       const DtmTexts& texts,
                                       std::chrono::milliseconds readInterval, QWidget* parent)
    : QWidget(parent), tag_(device.tag), variableId_(type.measuredVariable), texts_(texts),
      caption_(PlainLabel(this)), tagCaption_(PlainLabel(this)),
      connectionCaption_(PlainLabel(this)), connection_(PlainLabel(this)),
      measuredVariable_(PlainLabel(this)), value_(PlainLabel(this)),
      trendCaption_(PlainLabel(this)), trend_(new TrendWidget(readInterval, this)),
      pause_(new QPushButton(this)), export_(new QPushButton(this)),
      status_(new DeviceStatusPanel(texts, this)),
      service_(new ServiceFunctionsPanel(texts, this)) {
    caption_->setObjectName(QStringLiteral("caption"));
    Emphasize(*caption_, 1.25);
    connection_->setObjectName(QStringLiteral("connection"));
    measuredVariable_->setObjectName(QStringLiteral("measuredVariable"));
    value_->setObjectName(QStringLiteral("value"));
    Emphasize(*value_, 2.5);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    trend_->setObjectName(QStringLiteral("trend"));
    pause_->setObjectName(QStringLiteral("pauseTrend"));
    // Being checkable makes the button emit toggled and lets applyTexts read the paused state from
    // isChecked, so no separate flag is kept.
    pause_->setCheckable(true);
    export_->setObjectName(QStringLiteral("exportTrend"));

    // The value and its trend on the left; what the device says about itself and what can be
    // done with it on the right, scrolled when the dialog is low.
    auto* layout = new QHBoxLayout(this);
    auto* live = new QVBoxLayout;
    layout->addLayout(live, 3);
    live->addWidget(caption_);
    auto* header = new QFormLayout;
    live->addLayout(header);
    auto* tag = PlainLabel(this, ToQString(tag_));
    tag->setObjectName(QStringLiteral("deviceTag"));
    header->addRow(tagCaption_, tag);
    header->addRow(connectionCaption_, connection_);
    live->addWidget(measuredVariable_);
    live->addWidget(value_);
    live->addWidget(trendCaption_);
    live->addWidget(trend_, 1);
    auto* trendButtons = new QHBoxLayout;
    trendButtons->addWidget(pause_);
    trendButtons->addWidget(export_);
    trendButtons->addStretch(1);
    live->addLayout(trendButtons);

    auto* scroll = new QScrollArea(this);
    auto* side = new QWidget(scroll);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(status_);
    sideLayout->addWidget(service_);
    sideLayout->addStretch(1);
    scroll->setWidget(side);
    // The inner widget follows the width of the scroll area; with the horizontal bar off, content
    // wider than that could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll, 2);

    // applyTexts runs after the toggle to switch the caption between pausing and resuming.
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        trend_->setPaused(paused);
        applyTexts();
    });
    // Signals are connected straight to signals: the dialog only relays, and the checked argument
    // of clicked is dropped.
    connect(export_, &QPushButton::clicked, this, &OnlineValuesDialog::exportRequested);
    connect(service_, &ServiceFunctionsPanel::loopTestStartRequested, this,
            &OnlineValuesDialog::loopTestStartRequested);
    connect(service_, &ServiceFunctionsPanel::loopTestEndRequested, this,
            &OnlineValuesDialog::loopTestEndRequested);
    connect(service_, &ServiceFunctionsPanel::zeroTrimRequested, this,
            &OnlineValuesDialog::zeroTrimRequested);
    connect(service_, &ServiceFunctionsPanel::factoryResetRequested, this,
            &OnlineValuesDialog::factoryResetRequested);

    // Has to come last, as it writes to the labels, buttons and panels set up above. Through
    // setConnected it also puts the dialog into its initial state, not connected.
    applyTexts();
}

void OnlineValuesDialog::showSample(const OnlineSample& sample) {
    // The comparison needs the previous sample, so lastSample_ is replaced only afterwards. On a
    // change from "bar" to "mbar" the trend is cleared before the new reading is added, which
    // makes that reading the first of the new trend. The first sample has nothing to be compared
    // with.
    if (lastSample_ &&
        (lastSample_->unitParameter != sample.unitParameter || lastSample_->unit != sample.unit))
        trend_->clear();
    trend_->addReading({sample.at, sample.value});
    lastSample_ = sample;
    showValue(sample);
    updateButtons();
}

// The measuring range sets the decimals for both the value and the trend: with 0..16, a reading of
// 12.345 gets two. The unit string carries its own leading space, so an empty unit leaves no
// trailing blank.
void OnlineValuesDialog::showValue(const OnlineSample& sample) {
    const int decimals = decimalsFor(sample.rangeLower, sample.rangeUpper);
    const FormNumbers numbers(texts_.language());
    const QString unit =
        sample.unit.empty()
            ? QString()
            : QLatin1Char(' ') + ToQString(texts_.choice(sample.unitParameter, sample.unit));
    value_->setText(numbers.fixed(sample.value, decimals) + unit);
    trend_->setScale(sample.rangeLower, sample.rangeUpper, decimals, unit, texts_.language());
}

void OnlineValuesDialog::showStatus(const OnlineDeviceStatus& status) {
    status_->showStatus(status);
    // An unknown write protection counts as not protected here. connected_ is taken as it stands
    // at this call and setConnected does not revisit it, so the connection state should be set
    // before the status is shown.
    service_->setWriteProtected(status.writeProtected.value_or(false) && connected_);
    loopTestActive_ = status.loopTestActive;
    updateButtons();
}

// Can be called again with the same state; applyTexts relies on that to rewrite the connection
// text in the current language.
void OnlineValuesDialog::setConnected(bool connected) {
    connected_ = connected;
    connection_->setText(
        ToQString(texts_.choice("Connection", connected ? "Connected" : "NotConnected")));
    // The last value stays readable, but does not look live.
    value_->setEnabled(connected);
    updateButtons();
}

void OnlineValuesDialog::updateButtons() {
    // loopTestActive_ keeps the last reported state across a disconnection, so it is combined with
    // connected_ before the panel sees it. Export depends only on the log and therefore remains
    // possible offline.
    service_->setState(connected_, connected_ && loopTestActive_);
    export_->setEnabled(!trend_->log().empty());
}

void OnlineValuesDialog::retranslate(const DtmTexts& texts) {
    // Stored first, because applyTexts reads texts_ and not the argument.
    texts_ = texts;
    status_->retranslate(texts);
    service_->retranslate(texts);
    applyTexts();
}

void OnlineValuesDialog::applyTexts() {
    const QString caption = ToQString(texts_.name("OnlineDialog"));
    caption_->setText(caption);
    setWindowTitle(ToQString(tag_) + QStringLiteral(" - ") + caption);
    tagCaption_->setText(ToQString(texts_.name("DeviceTag")));
    connectionCaption_->setText(ToQString(texts_.name("Connection")));
    const std::string& variable = variableId_;
    // A device type without a measured variable gets the general caption "MeasuredValue".
    measuredVariable_->setText(
        ToQString(texts_.name(variable.empty() ? "MeasuredValue" : variable)));
    trendCaption_->setText(ToQString(texts_.name("Trend")));
    // The caption names what the next click does, not the current state.
    pause_->setText(ToQString(texts_.name(pause_->isChecked() ? "ResumeTrend" : "PauseTrend")));
    export_->setText(ToQString(texts_.name("ExportTrend")));
    setConnected(connected_);
    // The number format and the unit's name depend on the language, so the last sample is
    // formatted again. It is not added to the trend a second time.
    if (lastSample_)
        showValue(*lastSample_);
}

QString OnlineValuesDialog::valueText() const {
    return value_->text();
}

// One unit holds for the whole trend, because showSample clears it when the unit changes. This is
// the untranslated id, unlike the unit in valueText.
std::string OnlineValuesDialog::trendUnit() const {
    return lastSample_ ? lastSample_->unit : std::string();
}

} // namespace calden::pluginframe
