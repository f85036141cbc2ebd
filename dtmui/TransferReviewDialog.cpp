/*
 * Shows the user what a transfer would change in a device's parameters and reports whether it was
 * confirmed. DialogTransferReviewer::confirm builds the dialog on the stack and waits in exec()
 * for the answer. The constructor does most of the work: it picks the words for the direction,
 * fills the table from the review and adds the buttons. Afterwards updateConfirmation keeps the
 * confirm button in step with the loop check box, when there is one.
 */
#include "dtmui/TransferReviewDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dtm/ParameterTexts.h"
#include "dtmui/DialogParts.h"

namespace calden::pluginframe {

namespace {

using Direction = TransferReview::Direction;

// Ids of texts, not the texts themselves: the constructor looks them up in DtmTexts. The views
// point at string literals, so they stay valid after textsFor returns.
struct DirectionTexts {
    std::string_view caption;
    std::string_view intro;
    std::string_view sourceColumn;
    std::string_view confirm;
};

// Load and Store both compare the device with the project and share a column heading; Restore
// compares it with a backup.
DirectionTexts textsFor(Direction direction) {
    switch (direction) {
    case Direction::Load:
        return {"ReviewLoad", "ReviewLoadIntro", "ProjectColumn", "ConfirmLoad"};
    case Direction::Store:
        return {"ReviewStore", "ReviewStoreIntro", "ProjectColumn", "ConfirmStore"};
    case Direction::Restore:
        return {"ReviewRestore", "ReviewRestoreIntro", "BackupColumn", "ConfirmRestore"};
    }
    // Reached only with a value outside the enumerators; all ids are then empty.
    return {};
}

// The sets as pairs of name and value, for showing each value in the unit of its own set.
std::vector<DeviceParameter> sideOf(const TransferReview& review, bool source) {
    // A parameter without a value on this side is left out, so positions here need not match table
    // rows: of three parameters, one missing in the device, the device's side holds two.
    std::vector<DeviceParameter> side;
    for (const ParameterComparison& parameter : review.parameters) {
        const std::optional<std::string>& value =
            source ? parameter.sourceValue : parameter.deviceValue;
        if (value)
            side.push_back({parameter.name, *value});
    }
    return side;
}

} // namespace

TransferReviewDialog::TransferReviewDialog(const TransferReview& review, const DtmTexts& texts,
                                           QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(this)), buttons_(new QDialogButtonBox(this)) {
    const DirectionTexts words = textsFor(review.direction);
    setWindowTitle(ToQString(texts.message(words.caption, {review.tag})));
    auto* layout = new QVBoxLayout(this);
    auto* intro = PlainLabel(this, ToQString(texts.message(words.intro, {review.tag})));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // The count serves twice: it selects the wording for that number and is the argument put into
    // it.
    const std::size_t differing = review.differences();
    auto* summary =
        PlainLabel(this, ToQString(texts.message(texts.countedId("ReviewDifferences", differing),
                                                 {std::to_string(differing)})));
    summary->setObjectName(QStringLiteral("summary"));
    Emphasize(*summary, 1.0);
    layout->addWidget(summary);

    table_->setObjectName(QStringLiteral("parameters"));
    table_->setColumnCount(4);
    table_->setHorizontalHeaderLabels({QString(), ToQString(texts.name("ParameterColumn")),
                                       ToQString(texts.name(words.sourceColumn)),
                                       ToQString(texts.name("DeviceColumn"))});
    // The rows have to exist before setItem can fill them. Row n shows review.parameters[n].
    table_->setRowCount(static_cast<int>(review.parameters.size()));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->verticalHeader()->hide();
    // Each side is collected whole before the loop, because showing one value takes its entire
    // set: the unit comes from there.
    const std::vector<DeviceParameter> source = sideOf(review, true);
    const std::vector<DeviceParameter> device = sideOf(review, false);
    const QString differsText = ToQString(texts.message("ValueDiffers"));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const ParameterComparison& parameter = review.parameters[static_cast<std::size_t>(row)];
        // The dash stands for a parameter this side does not have; *value may not be read then.
        const auto shown = [&](const std::optional<std::string>& value,
                               const std::vector<DeviceParameter>& side) {
            return value ? ToQString(ShownValueWithUnit(review.deviceType, side,
                                                        {parameter.name, *value}, texts))
                         : QStringLiteral("–");
        };
        // The order follows the Column enum, and the number of cells has to match setColumnCount.
        const QStringList cells = {parameter.differs() ? QStringLiteral("≠") : QString(),
                                   ToQString(texts.name(parameter.name)),
                                   shown(parameter.sourceValue, source),
                                   shown(parameter.deviceValue, device)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* cell = new QTableWidgetItem(cells[column]); // owned by the table
            // The sign and the bold type mark a difference without relying on colour.
            if (parameter.differs()) {
                QFont font = cell->font();
                font.setBold(true);
                cell->setFont(font);
                cell->setToolTip(differsText);
            }
            table_->setItem(row, column, cell);
        }
    }
    // Only now do the cells have the contents that the widths are measured from.
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);

    // Without a warning loopInManual_ stays null, which updateConfirmation takes as nothing to
    // tick.
    if (review.loopWarning) {
        loopInManual_ = new QCheckBox(ToQString(texts.message("LoopInManual")), this);
        loopInManual_->setObjectName(QStringLiteral("loopInManual"));
        connect(loopInManual_, &QCheckBox::toggled, this,
                &TransferReviewDialog::updateConfirmation);
        layout->addWidget(loopInManual_);
    }

    buttons_->setObjectName(QStringLiteral("buttons"));
    QPushButton* confirm =
        buttons_->addButton(ToQString(texts.message(words.confirm)), QDialogButtonBox::AcceptRole);
    // updateConfirmation finds the button by this name. If the two names differed, the button
    // would stay enabled without the tick.
    confirm->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel =
        buttons_->addButton(ToQString(texts.message("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Nothing is written by a key pressed out of habit: Cancel is the default.
    cancel->setDefault(true);
    // Escape and closing the window end in reject as well, so they count as not confirmed.
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);
    // toggled is not emitted for the box's initial state, so the first call is made here: with a
    // loop warning the confirm button starts disabled. The button must already exist and have its
    // name.
    updateConfirmation();
    resize(640, 420);
}

// Taking the tick away again disables the button again.
void TransferReviewDialog::updateConfirmation() {
    if (auto* confirm = buttons_->findChild<QPushButton*>(QStringLiteral("confirm")))
        confirm->setEnabled(loopInManual_ == nullptr || loopInManual_->isChecked());
}

// Blocks until the user has answered; the dialog is gone when this returns.
bool DialogTransferReviewer::confirm(const TransferReview& review, const DtmTexts& texts,
                                     QWidget* owner) {
    TransferReviewDialog dialog(review, texts, owner);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace calden::pluginframe
