#include "pluginframe/OnlineValuesDialog.h"

#include <algorithm>
#include <cmath>

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "pluginframe/DialogParts.h"
#include "pluginframe/FormNumbers.h"
#include "pluginframe/SimulatedDevice.h"
#include "pluginframe/TrendWidget.h"

namespace calden::pluginframe {

namespace {

// About four significant digits over the measuring range: 2 decimals for 0..16 bar, 1 for
// -200..850 °C.
int decimalsFor(double lower, double upper) {
    const double span = std::abs(upper - lower);
    if (!std::isfinite(span) || span <= 0)
        return 2;
    return std::clamp(3 - static_cast<int>(std::floor(std::log10(span))), 1, 6);
}

} // namespace

OnlineValuesDialog::OnlineValuesDialog(const ProjectDevice& device, const DtmTexts& texts,
                                       QWidget* parent)
    : QWidget(parent), tag_(device.tag), type_(device.type), texts_(texts),
      caption_(PlainLabel(this)), tagCaption_(PlainLabel(this)),
      connectionCaption_(PlainLabel(this)), connection_(PlainLabel(this)),
      measuredVariable_(PlainLabel(this)), value_(PlainLabel(this)),
      trendCaption_(PlainLabel(this)), trend_(new TrendWidget(this)) {
    caption_->setObjectName(QStringLiteral("caption"));
    Emphasize(*caption_, 1.25);
    connection_->setObjectName(QStringLiteral("connection"));
    measuredVariable_->setObjectName(QStringLiteral("measuredVariable"));
    value_->setObjectName(QStringLiteral("value"));
    Emphasize(*value_, 2.5);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    trend_->setObjectName(QStringLiteral("trend"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    auto* header = new QFormLayout;
    layout->addLayout(header);
    auto* tag = PlainLabel(this, ToQString(tag_));
    tag->setObjectName(QStringLiteral("deviceTag"));
    header->addRow(tagCaption_, tag);
    header->addRow(connectionCaption_, connection_);
    layout->addWidget(measuredVariable_);
    layout->addWidget(value_);
    layout->addWidget(trendCaption_);
    layout->addWidget(trend_, 1);

    applyTexts();
}

void OnlineValuesDialog::showSample(const OnlineSample& sample) {
    if (lastSample_ &&
        (lastSample_->unitParameter != sample.unitParameter || lastSample_->unit != sample.unit))
        trend_->clear();
    trend_->addReading(sample.value);
    lastSample_ = sample;
    showValue(sample);
}

void OnlineValuesDialog::showValue(const OnlineSample& sample) {
    const int decimals = decimalsFor(sample.rangeLower, sample.rangeUpper);
    const FormNumbers numbers(texts_.language());
    const std::string unit = sample.unit.empty()
                                 ? std::string()
                                 : " " + texts_.choice(sample.unitParameter, sample.unit);
    const auto withUnit = [&](double value) {
        return numbers.fixed(value, decimals) + ToQString(unit);
    };
    value_->setText(withUnit(sample.value));
    trend_->setRange(sample.rangeLower, sample.rangeUpper, withUnit(sample.rangeLower),
                     withUnit(sample.rangeUpper));
}

void OnlineValuesDialog::setConnected(bool connected) {
    connected_ = connected;
    connection_->setText(
        ToQString(texts_.choice("Connection", connected ? "Connected" : "NotConnected")));
    // The last value stays readable, but does not look live.
    value_->setEnabled(connected);
}

void OnlineValuesDialog::retranslate(const DtmTexts& texts) {
    texts_ = texts;
    applyTexts();
}

void OnlineValuesDialog::applyTexts() {
    const QString caption = ToQString(texts_.name("OnlineDialog"));
    caption_->setText(caption);
    setWindowTitle(ToQString(tag_) + QStringLiteral(" - ") + caption);
    tagCaption_->setText(ToQString(texts_.name("DeviceTag")));
    connectionCaption_->setText(ToQString(texts_.name("Connection")));
    const std::string_view variable = MeasuredVariable(type_);
    measuredVariable_->setText(
        ToQString(texts_.name(variable.empty() ? "MeasuredValue" : variable)));
    trendCaption_->setText(ToQString(texts_.name("Trend")));
    setConnected(connected_);
    if (lastSample_)
        showValue(*lastSample_);
}

QString OnlineValuesDialog::valueText() const {
    return value_->text();
}

} // namespace calden::pluginframe
