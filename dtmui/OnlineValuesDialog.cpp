/*
 * Shows a device's newest reading with its trend, its status and the service functions offered for
 * it. Readings live in a shared DeviceTrend: showSample adds to it, and showLatest draws from it
 * what is there. showValue works out the displayed value anew from the newest reading, the last
 * status, the project's range and the language, so a change to any of these ends in a call to it.
 * Requests from the export button and the service panel are passed on as signals and not carried
 * out here.
 */
#include "dtmui/OnlineValuesDialog.h"

#include <algorithm>
#include <cmath>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "dtm/DeviceConditions.h"
#include "dtm/FormNumbers.h"
#include "dtm/ParameterTexts.h"
#include "dtmui/DialogParts.h"
#include "dtmui/ScrolledColumns.h"
#include "dtmui/ServiceFunctionsPanel.h"
#include "dtmui/TrendWidget.h"

namespace calden::pluginframe {

namespace {

// About four significant digits over the measuring range: 2 decimals for 0..16 bar, 1 for
// -200..850 °C.
int decimalsFor(double lower, double upper) {
    // The absolute value lets a range with its ends swapped count like an ordinary one.
    const double span = std::abs(upper - lower);
    // The logarithm of 0 is minus infinity, and converting that or a NaN to int is undefined, so
    // such ranges get a plain 2.
    if (!std::isfinite(span) || span <= 0)
        return 2;
    // A span of 16 gives 3 - 1 = 2 decimals and a span of 0.05 gives 3 + 2 = 5. For 1050 the
    // result is 3 - 3 = 0, which the lower bound raises to 1.
    return std::clamp(3 - static_cast<int>(std::floor(std::log10(span))), 1, 6);
}

// A number of the project's set, or `fallback`.
double projectNumber(const ProjectDevice& device, std::string_view name, double fallback) {
    // A parameter that is missing and one whose text is not a number are treated alike: both give
    // the fallback.
    const DeviceParameter* parameter = FindParameter(device.parameters, name);
    double value = 0;
    return parameter != nullptr && ParseParameterNumber(parameter->value, &value) ? value
                                                                                  : fallback;
}

} // namespace

// `trend` must not be null, as the initializer list already reads its start, log and interval. The
// closing applyTexts also sets the first state of connection, buttons and value.
OnlineValuesDialog::OnlineValuesDialog(const ProjectDevice& device, const DeviceType& type,
                                       const DtmTexts& texts, std::shared_ptr<DeviceTrend> trend,
                                       QWidget* parent)
    : QWidget(parent), tag_(device.tag), variableId_(type.measuredVariable), projectDevice_(device),
      unitParameter_(type.unitParameter), texts_(texts), readings_(std::move(trend)),
      shownStart_(readings_->starts()),
      body_(new ScrolledColumns(ScrolledColumns::Width::Shared, this)), caption_(PlainLabel(this)),
      tagCaption_(PlainLabel(this)), connectionCaption_(PlainLabel(this)),
      connection_(PlainLabel(this)), measuredVariable_(PlainLabel(this)), value_(PlainLabel(this)),
      valueStateIcon_(PlainLabel(this)), valueState_(PlainLabel(this)),
      trendCaption_(PlainLabel(this)),
      trend_(new TrendWidget(readings_->log(), readings_->readInterval(), this)),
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
    valueStateIcon_->setObjectName(QStringLiteral("valueStateIcon"));
    valueStateIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    valueState_->setObjectName(QStringLiteral("valueState"));
    valueState_->setWordWrap(true);
    trend_->setObjectName(QStringLiteral("trend"));
    pause_->setObjectName(QStringLiteral("pauseTrend"));
    pause_->setCheckable(true);
    export_->setObjectName(QStringLiteral("exportTrend"));

    // The value and its trend first; what the device says about itself and what can be done
    // with it beside them, or under them when the page is narrow.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_);
    QVBoxLayout* live = body_->first();
    live->addWidget(caption_);
    auto* header = new QFormLayout;
    live->addLayout(header);
    auto* tag = PlainLabel(this, ToQString(tag_));
    tag->setObjectName(QStringLiteral("deviceTag"));
    header->addRow(tagCaption_, tag);
    header->addRow(connectionCaption_, connection_);
    live->addWidget(measuredVariable_);
    live->addWidget(value_);
    auto* valueState = new QHBoxLayout;
    valueState->addWidget(valueStateIcon_, 0, Qt::AlignTop);
    valueState->addWidget(valueState_, 1);
    live->addLayout(valueState);
    live->addWidget(trendCaption_);
    // The one stretch factor in this column, so the trend takes the spare height.
    live->addWidget(trend_, 1);
    auto* trendButtons = new QHBoxLayout;
    trendButtons->addWidget(pause_);
    trendButtons->addWidget(export_);
    trendButtons->addStretch(1);
    live->addLayout(trendButtons);

    QVBoxLayout* side = body_->second();
    side->addWidget(status_);
    side->addWidget(service_);
    side->addStretch(1);

    // Pausing reaches the trend widget alone: readings are still added and the value above goes on
    // changing. The texts are applied again because the button's label depends on its state.
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        trend_->setPaused(paused);
        applyTexts();
    });
    connect(export_, &QPushButton::clicked, this, &OnlineValuesDialog::exportRequested);
    connect(service_, &ServiceFunctionsPanel::loopTestStartRequested, this,
            &OnlineValuesDialog::loopTestStartRequested);
    connect(service_, &ServiceFunctionsPanel::loopTestEndRequested, this,
            &OnlineValuesDialog::loopTestEndRequested);
    connect(service_, &ServiceFunctionsPanel::zeroTrimRequested, this,
            &OnlineValuesDialog::zeroTrimRequested);
    connect(service_, &ServiceFunctionsPanel::factoryResetRequested, this,
            &OnlineValuesDialog::factoryResetRequested);

    applyTexts();
}

// For a reading that is not in the shared trend yet. Where it has been added already, showLatest
// alone brings the display up to date.
void OnlineValuesDialog::showSample(const OnlineSample& sample) {
    readings_->add(sample);
    showLatest();
}

void OnlineValuesDialog::showLatest() {
    // A start other than the one last shown means the trend has begun anew. The widget is
    // restarted before it hears of the changed log, and storing the start keeps this to once per
    // change.
    if (readings_->starts() != shownStart_) {
        shownStart_ = readings_->starts();
        trend_->restart();
    }
    trend_->logChanged();
    showValue();
    updateButtons();
}

void OnlineValuesDialog::showValue() {
    const FormNumbers numbers(texts_.conventions());
    const std::optional<OnlineSample>& newest = readings_->newest();
    // Before the first reading the trend's axis shows the range the project sets.
    const std::string unitId = newest ? newest->unit : [&] {
        const DeviceParameter* unit = FindParameter(projectDevice_.parameters, unitParameter_);
        return unit == nullptr ? std::string() : unit->value;
    }();
    // Unit and unit parameter come from the same source, reading or project, because the choice's
    // text is looked up under that parameter.
    const std::string& unitParameter = newest ? newest->unitParameter : unitParameter_;
    // The leading space is part of the unit, so it can be appended to a number directly; without a
    // unit there is no trailing space.
    const QString unit = unitId.empty()
                             ? QString()
                             : QLatin1Char(' ') + ToQString(texts_.choice(unitParameter, unitId));
    // Without a reading and without usable numbers in the project, the axis runs from 0 to 1.
    const double lower =
        newest ? newest->rangeLower : projectNumber(projectDevice_, "RangeLower", 0);
    const double upper =
        newest ? newest->rangeUpper : projectNumber(projectDevice_, "RangeUpper", 1);
    trend_->setScale(lower, upper, unit, texts_.conventions());
    // The scale is set by now, so the trend has its axis even though the value stays empty.
    if (!newest) {
        value_->clear();
        valueStateIcon_->hide();
        valueState_->hide();
        return;
    }
    // Decimals follow the range and not the value, so their number does not jump between readings:
    // over 0 to 16 a value of 7.5 is written with two, as 7.50.
    value_->setText(numbers.fixed(newest->value, decimalsFor(lower, upper)) + unit);
    // Not valid: the colour of a fault, and a symbol with words for those who do not see it.
    const bool notValid = !newest->valid;
    ShowAsFault(*value_, notValid);
    valueStateIcon_->setVisible(notValid);
    valueState_->setVisible(notValid);
    if (notValid) {
        // The reasons come from the last status and not from the reading. Until a status with
        // diagnostics names a condition, the plain text is shown.
        const std::string conditions =
            deviceStatus_.diagnostics ? ConditionNames(texts_, *deviceStatus_.diagnostics, false)
                                      : std::string();
        valueState_->setText(ToQString(conditions.empty()
                                           ? texts_.name("ValueNotValid")
                                           : texts_.message("ValueNotValidBecause", {conditions})));
    }
}

void OnlineValuesDialog::showStatus(const OnlineDeviceStatus& status) {
    // Stored before showValue runs below, which names the reasons for an invalid value from it.
    deviceStatus_ = status;
    status_->showStatus(status);
    // A write protection that is not known counts as off here.
    service_->setWriteProtected(status.writeProtected.value_or(false) && connected_);
    loopTestActive_ = status.loopTestActive;
    showValue();
    updateButtons();
}

void OnlineValuesDialog::setConnected(bool connected) {
    connected_ = connected;
    connection_->setText(
        ToQString(texts_.choice("Connection", connected ? "Connected" : "NotConnected")));
    // The last value stays readable, but does not look live.
    value_->setEnabled(connected);
    updateButtons();
}

// A loop test counts as active only while connected. If the connection drops during one, the panel
// gets (false, false); loopTestActive_ itself is kept, so after reconnecting it is shown as active
// again until a status says otherwise. Export depends on the log alone and stays possible offline.
void OnlineValuesDialog::updateButtons() {
    service_->setState(connected_, connected_ && loopTestActive_);
    export_->setEnabled(!trend_->log().empty());
}

// The two panels hold texts of their own and have to be told separately; applyTexts covers just
// the labels and buttons of this dialog.
void OnlineValuesDialog::retranslate(const DtmTexts& texts) {
    texts_ = texts;
    status_->retranslate(texts);
    service_->retranslate(texts);
    applyTexts();
}

void OnlineValuesDialog::applyTexts() {
    const QString caption = ToQString(texts_.name("OnlineDialog"));
    caption_->setText(caption);
    setWindowTitle(ToQString(texts_.title(tag_, "OnlineDialog")));
    tagCaption_->setText(ToQString(texts_.name("DeviceTag")));
    connectionCaption_->setText(ToQString(texts_.name("Connection")));
    const std::string& variable = variableId_;
    // A type that names no measured variable gets a general caption.
    measuredVariable_->setText(
        ToQString(texts_.name(variable.empty() ? "MeasuredValue" : variable)));
    trendCaption_->setText(ToQString(texts_.name("Trend")));
    // The label names what the next press does, so it has to follow the checked state.
    pause_->setText(ToQString(texts_.name(pause_->isChecked() ? "ResumeTrend" : "PauseTrend")));
    export_->setText(ToQString(texts_.name("ExportTrend")));
    // Called with the unchanged state to write its word in the present language; it refreshes the
    // buttons as well.
    setConnected(connected_);
    showValue();
}

// The text as displayed, with its unit and in the language's notation; empty before the first
// reading.
QString OnlineValuesDialog::valueText() const {
    return value_->text();
}

bool OnlineValuesDialog::valueShownNotValid() const {
    // isHidden looks at the label's own flag, whereas isVisible would also be false while the
    // dialog itself is not on screen.
    return !valueState_->isHidden();
}

// Gives the unit's id and not its translated text. Before the first reading it is empty, even if
// the axis already shows the project's unit.
std::string OnlineValuesDialog::trendUnit() const {
    return readings_->newest() ? readings_->newest()->unit : std::string();
}

} // namespace calden::pluginframe
