#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "pluginframe/DtmTexts.h"
#include "pluginframe/SimulatedDevice.h"

class QFormLayout;
class QGroupBox;
class QLabel;

namespace calden::pluginframe {

// What the online dialog shows about the device beside its measured value.
struct OnlineDeviceStatus {
    std::optional<DeviceIdentity> identity;       // as read when it last came online
    std::optional<bool> writeProtected;           // as last seen online
    std::optional<DeviceDiagnostics> diagnostics; // while online
    std::optional<double> outputCurrent;          // mA, while online
    bool loopTestActive = false;
};

// Two blocks of the online dialog: the device's status (its diagnostic conditions in plain
// words, or that all is in order, its write protection and its output current) and its
// identity. What is not known (a device never seen online, the status while offline) stays
// empty. Values are labels named after their item ("diagnostics", "writeProtection",
// "outputCurrent", and the identity's "Manufacturer", "SerialNumber", ...).
class DeviceStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit DeviceStatusPanel(const DtmTexts& texts, QWidget* parent = nullptr);

    void showStatus(const OnlineDeviceStatus& status);
    void retranslate(const DtmTexts& texts);

private:
    // An item of the identity block: its DTM name and where DeviceIdentity holds it.
    struct IdentityRow {
        const char* id;
        std::string DeviceIdentity::*field;
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
    };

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
    QGroupBox* identityBox_;
    std::array<IdentityRow, 9> identity_;
};

} // namespace calden::pluginframe
