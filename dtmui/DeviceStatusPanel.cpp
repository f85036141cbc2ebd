/*
 * Shows an OnlineDeviceStatus as three rows of text and passes its identity on to the identity
 * box. showStatus does all the formatting and keeps a copy of the status; applyTexts sets the
 * captions and then runs showStatus on that copy, so a change of language redraws everything from
 * the last known state.
 */
#include "dtmui/DeviceStatusPanel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dtm/DeviceConditions.h"
#include "dtm/FormNumbers.h"
#include "dtmui/DialogParts.h"

namespace calden::pluginframe {

DeviceStatusPanel::DeviceStatusPanel(const DtmTexts& texts, QWidget* parent)
    : QWidget(parent), texts_(texts), statusBox_(new QGroupBox(this)),
      identityBox_(new DeviceIdentityBox(texts, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(statusBox_);
    layout->addWidget(identityBox_);

    auto* status = new QFormLayout(statusBox_);
    status->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status->setRowWrapPolicy(QFormLayout::WrapLongRows);
    diagnostics_ = addRow(*status, diagnosticsCaption_, "diagnostics");
    diagnostics_->setWordWrap(true);
    writeProtection_ = addRow(*status, writeProtectionCaption_, "writeProtection");
    writeProtection_->setWordWrap(true);
    outputCurrent_ = addRow(*status, outputCurrentCaption_, "outputCurrent");

    // This also runs showStatus with a default status, so the rows must exist by now: their label
    // pointers are null until addRow has set them.
    applyTexts();
}

// The caption goes out through the reference because applyTexts needs it later. Adding the row to
// the form moves both labels from this panel to the form's group box.
QLabel* DeviceStatusPanel::addRow(QFormLayout& form, QLabel*& caption, const char* name) {
    caption = PlainLabel(this);
    QLabel* value = PlainLabel(this);
    value->setObjectName(QString::fromLatin1(name));
    form.addRow(caption, value);
    return value;
}

void DeviceStatusPanel::showStatus(const OnlineDeviceStatus& status) {
    // When called from applyTexts, `status` is status_ itself, so status_ must not be cleared or
    // changed before the rest has been read.
    status_ = status;

    QStringList conditions;
    // Diagnostics take precedence over notAnswering. Present but without an active condition they
    // read as in order; with neither, the text stays empty.
    if (status.diagnostics) {
        for (const std::string_view id : ActiveConditions(*status.diagnostics, true))
            conditions << ToQString(texts_.name(id));
        if (conditions.isEmpty())
            conditions << ToQString(texts_.name("DeviceInOrder"));
    } else if (status.notAnswering) {
        conditions << ToQString(texts_.name("NotAnswering"));
    }
    diagnostics_->setText(conditions.join(QLatin1Char('\n')));
    // A condition stands out from "in order", a failure in the colour of a fault.
    QFont font = diagnostics_->font();
    // A device that does not answer is bold too, but gets no fault colour, as that depends on the
    // diagnostics alone.
    font.setBold((status.diagnostics && status.diagnostics->any()) || status.notAnswering);
    diagnostics_->setFont(font);
    ShowAsFault(*diagnostics_, status.diagnostics && ReportsFailure(*status.diagnostics));

    // Three cases: on, off, and not known, which stays empty so that it is not taken for off.
    writeProtection_->setText(
        status.writeProtected
            ? ToQString(texts_.choice("WriteProtection", *status.writeProtected ? "On" : "Off"))
            : QString());
    // The test is whether a current is present, not its size, so a reading of 0 mA is still shown.
    outputCurrent_->setText(
        status.outputCurrent ? FormNumbers(texts_.conventions()).fixed(*status.outputCurrent, 2) +
                                   QStringLiteral(" mA")
                             : QString());
    identityBox_->setIdentity(status.identity);
}

void DeviceStatusPanel::retranslate(const DtmTexts& texts) {
    texts_ = texts;
    applyTexts();
}

void DeviceStatusPanel::applyTexts() {
    statusBox_->setTitle(ToQString(texts_.name("DeviceStatus")));
    diagnosticsCaption_->setText(ToQString(texts_.name("Diagnostics")));
    writeProtectionCaption_->setText(ToQString(texts_.name("WriteProtection")));
    outputCurrentCaption_->setText(ToQString(texts_.name("OutputCurrent")));
    identityBox_->retranslate(texts_);
    // Must come after texts_ has changed, since condition names and the number format are taken
    // from it.
    showStatus(status_);
}

} // namespace calden::pluginframe
