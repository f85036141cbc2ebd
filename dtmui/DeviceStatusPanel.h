#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "dtm/DeviceModel.h"
#include "dtm/DtmTexts.h"
#include "dtmui/DeviceIdentityBox.h"

class QFormLayout;
class QGroupBox;
class QLabel;

namespace calden::pluginframe {

// What the online dialog shows about the device beside its measured value.
struct OnlineDeviceStatus {
    std::optional<DeviceIdentity> identity;       // as read when it last came online
    std::optional<bool> writeProtected;           // as last seen online
    std::optional<DeviceDiagnostics> diagnostics; // while online and answering
    bool notAnswering = false;                    // online, but its values cannot be read now
    std::optional<double> outputCurrent;          // mA, while online
    bool loopTestActive = false;
};

// Two blocks of the online dialog: the device's status (its diagnostic conditions in plain
// words, or that all is in order, its write protection and its output current) and its
// identity. What is not known (a device never seen online, the status while offline) stays
// empty; "in order" is said only of a device that answers now, and one that is online but
// does not answer says so. Narrow, a caption stands over its value. Values are labels named after
// their item ("diagnostics", "writeProtection", "outputCurrent"); the identity is the offline
// dialog's block ("identity.SerialNumber", ...).
class DeviceStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit DeviceStatusPanel(const DtmTexts& texts, QWidget* parent = nullptr);

    void showStatus(const OnlineDeviceStatus& status);
    void retranslate(const DtmTexts& texts);

private:
    void applyTexts();
    QLabel* addRow(QFormLayout& form, QLabel*& caption, const char* name);

    DtmTexts texts_;
    OnlineDeviceStatus status_;

    QGroupBox* statusBox_;
    QLabel* diagnosticsCaption_ = nullptr;
    QLabel* diagnostics_ = nullptr;
    QLabel* writeProtectionCaption_ = nullptr;
    QLabel* writeProtection_ = nullptr;
    QLabel* outputCurrentCaption_ = nullptr;
    QLabel* outputCurrent_ = nullptr;
    DeviceIdentityBox* identityBox_;
};

} // namespace calden::pluginframe
