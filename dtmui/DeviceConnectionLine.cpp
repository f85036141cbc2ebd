/*
 * Shows what its owner passes to showConnection and forwards a click on the button as
 * connectRequested. Button and note get their texts from applyTexts, at construction and on each
 * retranslate, even while hidden, so showConnection need only switch their visibility. Both start
 * hidden and the state starts empty until the owner's first call.
 */
#include "dtmui/DeviceConnectionLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dtmui/DialogParts.h"

namespace calden::pluginframe {

DeviceConnectionLine::DeviceConnectionLine(const DtmTexts& texts, QWidget* parent)
    : QWidget(parent), texts_(texts), state_(PlainLabel(this)), connect_(new QPushButton(this)),
      writeProtectionNote_(PlainLabel(this)) {
    state_->setObjectName(QStringLiteral("connectionState"));
    connect_->setObjectName(QStringLiteral("connect"));
    writeProtectionNote_->setObjectName(QStringLiteral("writeProtectionNote"));
    writeProtectionNote_->setWordWrap(true);
    writeProtectionNote_->hide();
    // The line keeps its height while the button is away: the form below does not jump.
    QSizePolicy keepsItsPlace = connect_->sizePolicy();
    // A hidden widget otherwise gives up its space in the layout.
    keepsItsPlace.setRetainSizeWhenHidden(true);
    connect_->setSizePolicy(keepsItsPlace);
    connect_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(state_);
    line->addWidget(connect_);
    line->addStretch();
    layout->addLayout(line);
    layout->addWidget(writeProtectionNote_);

    // Signal is connected to signal, so no slot of this class runs in between.
    connect(connect_, &QPushButton::clicked, this, &DeviceConnectionLine::connectRequested);
    applyTexts();
}

void DeviceConnectionLine::showConnection(const QString& state, bool canConnect,
                                          bool writeProtected) {
    state_->setText(state);
    connect_->setVisible(canConnect);
    writeProtectionNote_->setVisible(writeProtected);
}

// The state label keeps its old wording here; the owner must call showConnection again with the
// state in the new language.
void DeviceConnectionLine::retranslate(const DtmTexts& texts) {
    texts_ = texts;
    applyTexts();
}

void DeviceConnectionLine::applyTexts() {
    connect_->setText(ToQString(texts_.name("ConnectDevice")));
    writeProtectionNote_->setText(ToQString(texts_.message("StoreWriteProtected")));
}

} // namespace calden::pluginframe
