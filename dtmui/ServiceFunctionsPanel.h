#pragma once

#include <string>

#include <QWidget>

#include "dtm/DtmTexts.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace calden::pluginframe {

// The service functions of the online dialog: a loop test (a current in mA, typed as the
// language writes numbers, then Start and End), zero trim and reset to factory settings. It
// only asks for them (the signals); whoever answers confirms with the user and has the DTM do
// them. A current outside what a loop test allows is not asked for: the reason shows under
// the field ("loopCurrent.reason"). Everything is disabled while the device is not online.
class ServiceFunctionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ServiceFunctionsPanel(const DtmTexts& texts, QWidget* parent = nullptr);

    // What may be asked for now.
    void setState(bool online, bool loopTestActive);
    // While the device's write protection is on (as last read), a note under zero trim and
    // reset ("writeProtectionNote") says why they are refused.
    void setWriteProtected(bool writeProtected);
    void retranslate(const DtmTexts& texts);

Q_SIGNALS:
    void loopTestStartRequested(double milliamps);
    void loopTestEndRequested();
    void zeroTrimRequested();
    void factoryResetRequested();

private:
    void startLoopTest();
    // Shows under the field why its entry is refused, or nothing.
    void showRefusal(bool refused);
    void applyTexts();

    DtmTexts texts_;
    bool entryRefused_ = false;

    QGroupBox* box_;
    QLabel* loopTestCaption_;
    QLineEdit* loopCurrent_;
    QLabel* loopCurrentReason_;
    QPushButton* startLoopTest_;
    QPushButton* endLoopTest_;
    QPushButton* zeroTrim_;
    QPushButton* factoryReset_;
    QLabel* writeProtectionNote_;
};

} // namespace calden::pluginframe
