#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "pluginframe/DtmTexts.h"
#include "pluginframe/ProjectDataFile.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace calden::pluginframe {

struct ParameterDefinition;

// The offline dialog of a DTM: the device's offline parameter set as a form, one editor per
// parameter (a line for numbers, with the unit beside it; a list for enumerations, showing the
// translated choices). A valid edit is reported with parameterEdited; an invalid one is marked
// on its editor and not reported. Editors are named after their parameter (objectName).
//
// Parameters the device type does not define (all of them for a type without definitions) are
// shown as they are, read-only. A marked editor has the dynamic property "invalid" set and says
// why in its tooltip; a unit label is named after its parameter with ".unit" appended.
class OfflineParameterDialog : public QWidget {
    Q_OBJECT
public:
    OfflineParameterDialog(const ProjectDevice& device, const DtmTexts& texts,
                           QWidget* parent = nullptr);

    // Shows another parameter set of the same device, e.g. after it was loaded from the device.
    void setParameters(const std::vector<DeviceParameter>& parameters);
    // Shows all texts anew in the language `texts` now has.
    void retranslate(const DtmTexts& texts);
    // Blocks editing while the parameter set is being transferred.
    void setEditable(bool editable);

Q_SIGNALS:
    void parameterEdited(const QString& name, const QString& value);

private:
    // One parameter of the form.
    struct Row {
        std::string name;
        const ParameterDefinition* definition = nullptr; // null: shown read-only
        QLabel* caption = nullptr;
        QLineEdit* line = nullptr; // numbers and read-only values
        QComboBox* list = nullptr; // enumerations
        QLabel* unit = nullptr;    // beside the ends of the measuring range
        std::string value;         // as last shown or reported
    };

    void addRow(const std::string& name, const ParameterDefinition* definition);
    Row* findRow(std::string_view name);
    void showValue(Row& row, const std::string& value);
    void commit(Row& row, const std::string& value);
    // Why `value` is not valid for the row (empty when it is).
    QString invalidReason(const Row& row, const std::string& value) const;
    void updateUnitLabels();
    void applyTexts();
    QWidget* editorOf(const Row& row) const;

    const std::string tag_;
    const std::string type_;
    const std::uint32_t address_;
    DtmTexts texts_;
    bool editable_ = true;

    QLabel* caption_;
    QLabel* tagCaption_;
    QLabel* typeCaption_;
    QLabel* typeName_;
    QLabel* addressCaption_;
    QLabel* unknownTypeNote_;
    QWidget* formArea_;
    QFormLayout* form_;
    // A deque, so that rows added for unexpected parameters leave the others where they are
    // (the editors' handlers refer to them).
    std::deque<Row> rows_;
};

} // namespace calden::pluginframe
