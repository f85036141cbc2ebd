#pragma once

#include <array>
#include <optional>

#include <QGroupBox>

#include "dtm/DeviceModel.h"
#include "dtm/DtmTexts.h"

class QLabel;

namespace calden::pluginframe {

// Who a device is, as it told when it was last online: manufacturer, model, serial number,
// revisions, and what whoever configured it wrote into it (tag, descriptor, message, date).
// Until the device has been online a line says how to learn it. The values come from the
// device and are shown as plain text; each value label is named "identity.<item>" (e.g.
// "identity.SerialNumber"), the line "identityUnknown".
class DeviceIdentityBox : public QGroupBox {
    Q_OBJECT
public:
    DeviceIdentityBox(const DtmTexts& texts, QWidget* parent = nullptr);

    void setIdentity(const std::optional<DeviceIdentity>& identity);
    // Shows all texts anew in the language `texts` now has (dates included).
    void retranslate(const DtmTexts& texts);

private:
    struct Item {
        const char* id; // the DTM name of its caption
        std::string DeviceIdentity::*value;
        QLabel* caption = nullptr;
        QLabel* shown = nullptr;
    };
    void applyTexts();
    void showValues();

    DtmTexts texts_;
    std::optional<DeviceIdentity> identity_;
    std::array<Item, 9> items_;
    QLabel* unknownNote_;
    QWidget* values_;
};

} // namespace calden::pluginframe
