#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "pluginframe/DtmTexts.h"
#include "pluginframe/FormNumbers.h"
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
// why in its tooltip and in a label under it (named after its parameter with ".reason"
// appended); a unit label is named after its parameter with ".unit" appended.
//
// The form checks the set as the user sees it: the lower end of the measuring range must lie
// below the upper end shown beside it. Numbers are shown and taken as the language of the texts
// writes them (see FormNumbers). Keys typed into the form stay in it: Return and Enter commit
// the field, Escape brings back its last committed value.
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

    // A field whose entry is not valid: its caption as shown and why.
    struct InvalidEntry {
        QString caption;
        QString reason;
    };
    // Takes what the form shows as the user's values, including fields typed into but not yet
    // committed (reported with parameterEdited when valid), and gives the first field that
    // shows an invalid entry, if any.
    std::optional<InvalidEntry> commitShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
        QLabel* reason = nullptr;  // under the editor: why its entry is not valid
        std::string value;         // as last shown or reported, as the project file writes it
    };

    void addRow(const std::string& name, const ParameterDefinition* definition);
    Row* findRow(std::string_view name);
    const Row* findRow(std::string_view name) const;
    void showValue(Row& row, const std::string& value);
    // What the row's editor shows, as the project file would write it.
    std::string shownValue(const Row& row) const;
    // Whether the user typed into the row's line since it was last shown or committed.
    bool typedInto(const Row& row) const;
    void commit(Row& row, const std::string& value);
    void settle(Row& row, const std::string& value);
    // Why `value` is not valid for the row (empty when it is), the other end of the measuring
    // range taken as shown.
    QString invalidReason(const Row& row, const std::string& value) const;
    // The other end of the measuring range for one of its ends, else nullptr.
    const Row* otherRangeEnd(const Row& row) const;
    Row* otherRangeEnd(const Row& row);
    void setMark(Row& row, const QString& reason);
    void remarkRange();
    void updateUnitLabels();
    void applyTexts();
    QWidget* editorOf(const Row& row) const;

    const std::string tag_;
    const std::string type_;
    const std::uint32_t address_;
    DtmTexts texts_;
    FormNumbers numbers_;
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
