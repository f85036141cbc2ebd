/*
 * Lays out the loop test entry and the service buttons and turns clicks into signals; it carries
 * out no service function itself. The owner reports the device's state through setState, which
 * alone decides what is enabled, so a click on start does not change the buttons by itself. The
 * loop current is held as text in the current language's way of writing numbers and is converted
 * and checked when a test is started. A refused entry is remembered, so that its reason survives a
 * change of language.
 */
#include "dtmui/ServiceFunctionsPanel.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/LoopCurrent.h"
#include "dtm/DeviceType.h"
#include "dtm/FormNumbers.h"
#include "dtmui/DialogParts.h"

namespace calden::pluginframe {

namespace {

// The middle of the 4 to 20 mA range, where a loop test usually starts.
constexpr const char* kDefaultLoopCurrent = "12";
// The reason under the field is broken into lines of about this many characters.
constexpr int kReasonCharacters = 28;

QPushButton* namedButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent); // owned by `parent`
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// The controls are children of box_, which is a child of the panel, so Qt deletes them all with
// it. Members are initialised in the order of their declaration, so box_ must be declared before
// the controls that take it as parent.
ServiceFunctionsPanel::ServiceFunctionsPanel(const DtmTexts& texts, QWidget* parent)
    : QWidget(parent), texts_(texts), box_(new QGroupBox(this)), loopTestCaption_(PlainLabel(box_)),
      loopCurrent_(new QLineEdit(box_)), loopCurrentReason_(PlainLabel(box_)),
      startLoopTest_(namedButton(box_, "startLoopTest")),
      endLoopTest_(namedButton(box_, "endLoopTest")), zeroTrim_(namedButton(box_, "zeroTrim")),
      factoryReset_(namedButton(box_, "factoryReset")), writeProtectionNote_(PlainLabel(box_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box_);

    loopCurrent_->setObjectName(QStringLiteral("loopCurrent"));
    loopCurrent_->setText(FormNumbers(texts_.conventions()).toScreen(kDefaultLoopCurrent));
    loopCurrent_->setAlignment(Qt::AlignRight);
    // Room for "23,00" and no more.
    loopCurrent_->setMaximumWidth(
        loopCurrent_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    loopCurrentReason_->setObjectName(QStringLiteral("loopCurrent.reason"));
    loopCurrentReason_->setWordWrap(true);
    loopCurrentReason_->setVisible(false);

    // One column, so that the panel stays narrow beside the trend: the loop test's caption
    // over its current and buttons, the reason under them, then the other functions.
    auto* column = new QVBoxLayout(box_);
    column->addWidget(loopTestCaption_);
    auto* loopTest = new QHBoxLayout;
    loopTest->addWidget(loopCurrent_);
    loopTest->addWidget(PlainLabel(box_, QStringLiteral("mA")));
    loopTest->addWidget(startLoopTest_);
    loopTest->addWidget(endLoopTest_);
    loopTest->addStretch(1);
    column->addLayout(loopTest);
    column->addWidget(loopCurrentReason_);
    for (QPushButton* other : {zeroTrim_, factoryReset_})
        column->addWidget(other, 0, Qt::AlignLeft);
    writeProtectionNote_->setObjectName(QStringLiteral("writeProtectionNote"));
    writeProtectionNote_->setWordWrap(true);
    writeProtectionNote_->hide();
    column->addWidget(writeProtectionNote_);
    // Starting goes through a method because the entry must be checked first; the other buttons
    // pass their click straight on as a signal.
    connect(startLoopTest_, &QPushButton::clicked, this, [this] { startLoopTest(); });
    connect(endLoopTest_, &QPushButton::clicked, this,
            &ServiceFunctionsPanel::loopTestEndRequested);
    connect(zeroTrim_, &QPushButton::clicked, this, &ServiceFunctionsPanel::zeroTrimRequested);
    connect(factoryReset_, &QPushButton::clicked, this,
            &ServiceFunctionsPanel::factoryResetRequested);
    // A new entry is judged anew when started.
    connect(loopCurrent_, &QLineEdit::textEdited, this, [this] { showRefusal(false); });
    // The Return key takes the same path as the start button and obeys its enabled state.
    connect(loopCurrent_, &QLineEdit::returnPressed, this, [this] {
        if (startLoopTest_->isEnabled())
            startLoopTest();
    });

    applyTexts();
    // Everything is disabled until the owner reports the device online.
    setState(false, false);
}

// With a loop test active on an online device, the entry and the start button are off, while end,
// zero trim and factory reset are on. Offline, all are off, even if a loop test is given as
// active.
void ServiceFunctionsPanel::setState(bool online, bool loopTestActive) {
    // The current stays as it is while the loop test holds it.
    loopCurrent_->setEnabled(online && !loopTestActive);
    startLoopTest_->setEnabled(online && !loopTestActive);
    endLoopTest_->setEnabled(online && loopTestActive);
    zeroTrim_->setEnabled(online);
    factoryReset_->setEnabled(online);
}

// Only the note changes; which buttons are enabled stays with setState.
void ServiceFunctionsPanel::setWriteProtected(bool writeProtected) {
    writeProtectionNote_->setVisible(writeProtected);
}

void ServiceFunctionsPanel::startLoopTest() {
    double milliamps = 0;
    // The range is tested only once the text has parsed, and both limits are themselves allowed.
    const bool valid =
        ParseParameterNumber(FormNumbers(texts_.conventions()).fromScreen(loopCurrent_->text()),
                             &milliamps) &&
        milliamps >= kMinimumLoopTestCurrent && milliamps <= kMaximumLoopTestCurrent;
    // Called for a valid entry too, so that an earlier reason disappears before the signal goes
    // out.
    showRefusal(!valid);
    if (valid)
        Q_EMIT loopTestStartRequested(milliamps);
}

// Keeps the verdict in entryRefused_ and rebuilds the reason from it, with the limits written in
// the current language's number format.
void ServiceFunctionsPanel::showRefusal(bool refused) {
    entryRefused_ = refused;
    const FormNumbers numbers(texts_.conventions());
    // The width follows the font: at an average of 7 pixels a character, lines break at about 28 *
    // 7 = 196 pixels.
    ShowWrapped(*loopCurrentReason_,
                refused ? ToQString(texts_.message("InvalidNumber",
                                                   {numbers.format(kMinimumLoopTestCurrent),
                                                    numbers.format(kMaximumLoopTestCurrent)}))
                        : QString(),
                kReasonCharacters * loopCurrentReason_->fontMetrics().averageCharWidth());
    loopCurrentReason_->setVisible(refused);
}

// The old texts_ must read the entry before it is replaced. A "12,5" written with a decimal comma
// could otherwise be misread by the new language's conventions.
void ServiceFunctionsPanel::retranslate(const DtmTexts& texts) {
    // The entry goes over into the new language's way of writing numbers.
    const std::string entry = FormNumbers(texts_.conventions()).fromScreen(loopCurrent_->text());
    texts_ = texts;
    // setText does not emit textEdited, so a reason on show is not cleared here.
    loopCurrent_->setText(FormNumbers(texts_.conventions()).toScreen(entry));
    applyTexts();
}

void ServiceFunctionsPanel::applyTexts() {
    box_->setTitle(ToQString(texts_.name("ServiceFunctions")));
    loopTestCaption_->setText(ToQString(texts_.name("LoopTest")));
    startLoopTest_->setText(ToQString(texts_.name("StartLoopTest")));
    endLoopTest_->setText(ToQString(texts_.name("EndLoopTest")));
    zeroTrim_->setText(ToQString(texts_.name("ZeroTrim")));
    factoryReset_->setText(ToQString(texts_.name("ResetToFactorySettings")));
    writeProtectionNote_->setText(ToQString(texts_.message("ServiceWriteProtected")));
    // The reason is composed from a message and two numbers, so it is built again here rather than
    // simply renamed.
    showRefusal(entryRefused_);
}

} // namespace calden::pluginframe
