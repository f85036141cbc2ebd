#pragma once

#include <QStatusBar>

class QLabel;
class QPaintEvent;

namespace calden::pluginframe {

// The control's status bar. A message is shown in full: where the bar is too narrow for it, it
// wraps onto further lines and the bar grows, instead of being cut off at the bar's edge. It is
// set and read as on any status bar (showMessage, currentMessage, clearMessage); widgets added
// as permanent ones (the transfer's progress) stay on the right of it.
class WrappingStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit WrappingStatusBar(QWidget* parent = nullptr);

    // What shows the message.
    QLabel* messageLabel() const { return message_; }

protected:
    // The bar's own one-line drawing of the message is left out: the label shows it.
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* message_;
};

} // namespace calden::pluginframe
