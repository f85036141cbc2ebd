#pragma once

#include <QDialog>

#include "dtm/DtmTexts.h"
#include "dtm/TransferReview.h"

class QCheckBox;
class QDialogButtonBox;
class QTableWidget;

namespace calden::pluginframe {

// Shows a transfer's review: a table of every parameter with the source's and the device's
// value (shown as the form shows them), differing rows marked and counted; for a write to an
// online device a check box that the loop is in manual, which must be ticked before the
// transfer can be confirmed. Children are named for tests: "parameters", "summary",
// "loopInManual", "buttons".
class TransferReviewDialog : public QDialog {
    Q_OBJECT
public:
    TransferReviewDialog(const TransferReview& review, const DtmTexts& texts,
                         QWidget* parent = nullptr);

    // Columns of the table.
    enum Column { MarkColumn, NameColumn, SourceColumn, DeviceColumn };

private:
    void updateConfirmation();

    QTableWidget* table_;
    QCheckBox* loopInManual_ = nullptr;
    QDialogButtonBox* buttons_;
};

// Asks the user to confirm a transfer after showing its review. The program shows a dialog
// (TransferReviewDialog); tests answer in its place.
class TransferReviewer {
public:
    virtual ~TransferReviewer() = default;
    // True when the user confirmed (for a review with a loop warning, that includes the
    // loop being in manual).
    virtual bool confirm(const TransferReview& review, const DtmTexts& texts, QWidget* owner) = 0;
};

// The review dialog, modal over `owner`.
class DialogTransferReviewer : public TransferReviewer {
public:
    bool confirm(const TransferReview& review, const DtmTexts& texts, QWidget* owner) override;
};

} // namespace calden::pluginframe
