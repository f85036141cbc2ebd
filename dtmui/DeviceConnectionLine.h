#pragma once

#include <QWidget>

#include "dtm/DtmTexts.h"

class QLabel;
class QPushButton;

namespace calden::pluginframe {

// The offline form's line about the connection to its device: the connection's state in
// words, a Connect button while the device is neither online nor on its way there (so that a
// device that did not answer is tried again without choosing the project anew), and under
// them, while the device's write protection is on as last read, why a Store is refused. It
// holds no logic: its owner says what to show and answers connectRequested. The state is
// named "connectionState", the button "connect", the note "writeProtectionNote".
class DeviceConnectionLine : public QWidget {
    Q_OBJECT
public:
    explicit DeviceConnectionLine(const DtmTexts& texts, QWidget* parent = nullptr);

    // `state` in the current language; `canConnect` offers the button.
    void showConnection(const QString& state, bool canConnect, bool writeProtected);
    // The button and the note in the language `texts` now has; the state comes from the owner.
    void retranslate(const DtmTexts& texts);

Q_SIGNALS:
    void connectRequested();

private:
    void applyTexts();

    DtmTexts texts_;
    QLabel* state_;
    QPushButton* connect_;
    QLabel* writeProtectionNote_;
};

} // namespace calden::pluginframe
