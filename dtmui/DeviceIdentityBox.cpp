/*
 * Shows a device's identity as a form driven by one table, items_, which ties each caption's text
 * name to a field of DeviceIdentity and to its two labels. The constructor creates the labels;
 * afterwards applyTexts fills the captions and showValues the values. The last identity is kept,
 * so a change of language can show it again without the owner.
 */
#include "dtmui/DeviceIdentityBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dtm/FormNumbers.h"
#include "dtmui/DialogParts.h"

namespace calden::pluginframe {

// The order of this table is the order of the rows. Its label pointers stay null until the loop
// below sets them, so applyTexts and showValues may run only after that loop.
DeviceIdentityBox::DeviceIdentityBox(const DtmTexts& texts, QWidget* parent)
    : QGroupBox(parent),
      texts_(texts), items_{{{"Manufacturer", &DeviceIdentity::manufacturer},
                             {"Model", &DeviceIdentity::model},
                             {"SerialNumber", &DeviceIdentity::serialNumber},
                             {"HardwareRevision", &DeviceIdentity::hardwareRevision},
                             {"FirmwareRevision", &DeviceIdentity::firmwareRevision},
                             {"DeviceTag", &DeviceIdentity::tag},
                             {"Descriptor", &DeviceIdentity::descriptor},
                             {"DeviceMessage", &DeviceIdentity::message},
                             {"LastConfigured", &DeviceIdentity::lastConfigured}}},
      unknownNote_(PlainLabel(this)), values_(new QWidget(this)) {
    setObjectName(QStringLiteral("identity"));
    auto* layout = new QVBoxLayout(this);
    unknownNote_->setObjectName(QStringLiteral("identityUnknown"));
    unknownNote_->setWordWrap(true);
    layout->addWidget(unknownNote_);
    // The form sits on values_ and not on the box itself, so hiding that one widget hides all
    // captions and values together.
    auto* form = new QFormLayout(values_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Narrow, a caption stands over its value rather than pushing it out of sight.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (Item& item : items_) {
        item.caption = PlainLabel(values_);
        item.shown = PlainLabel(values_);
        // The id serves twice, as the text name of the caption and in the object name: "Model"
        // gives "identity.Model". Changing an id changes both.
        item.shown->setObjectName(QStringLiteral("identity.") + QLatin1String(item.id));
        // A serial number or revision is often copied into a service report.
        item.shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(item.caption, item.shown);
    }
    layout->addWidget(values_);
    applyTexts();
    showValues();
}

void DeviceIdentityBox::setIdentity(const std::optional<DeviceIdentity>& identity) {
    identity_ = identity;
    showValues();
}

void DeviceIdentityBox::retranslate(const DtmTexts& texts) {
    texts_ = texts;
    applyTexts();
    // The date is formatted with the conventions of texts_, so new captions alone would leave it
    // in the old format.
    showValues();
}

void DeviceIdentityBox::applyTexts() {
    setTitle(ToQString(texts_.name("Identity")));
    unknownNote_->setText(ToQString(texts_.message("IdentityUnknown")));
    for (Item& item : items_)
        item.caption->setText(ToQString(texts_.name(item.id)));
}

void DeviceIdentityBox::showValues() {
    unknownNote_->setVisible(!identity_);
    values_->setVisible(identity_.has_value());
    const FormNumbers numbers(texts_.conventions());
    // Each item's member pointer picks its field from the identity. The date row is recognised by
    // that pointer too, not by its position, so rows can be reordered freely. Without an identity
    // the labels get dashes, hidden along with values_.
    for (Item& item : items_) {
        const std::string value = identity_ ? (*identity_).*item.value : std::string();
        // An item the device leaves empty is shown as a dash rather than as a gap.
        if (value.empty())
            item.shown->setText(QStringLiteral("–"));
        else if (item.value == &DeviceIdentity::lastConfigured)
            item.shown->setText(numbers.date(value));
        else
            item.shown->setText(ToQString(value));
    }
}

} // namespace calden::pluginframe
