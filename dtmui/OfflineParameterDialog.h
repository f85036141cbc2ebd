#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "dtm/DeviceModel.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/FormNumbers.h"
#include "dtm/ParameterForm.h"
#include "dtm/files/ProjectDataFile.h"

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace calden::pluginframe {

class DeviceConnectionLine;
class DeviceIdentityBox;
class ScrolledColumns;

// The offline dialog of a DTM: the device's offline parameter set as a form, one editor per
// parameter (a line for numbers, with the unit beside it; a list for enumerations, showing the
// translated choices), in groups (measuring range, output, damping), and beside it who the
// device is as it last told (see DeviceIdentityBox). A valid edit is reported with
// parameterEdited; an invalid one is marked on its editor and not reported. Editors are named
// after their parameter (objectName).
//
// Parameters the device type does not define (all of them for a type without definitions) are
// shown read-only in a block of their own, in words where the program knows them (see
// ShownUndefinedValue): a type without a DTM is still named, its choices and numbers written, as
// the language writes them. A marked editor has the dynamic
// property "invalid" set and says why in its tooltip and in a label under it (named after its
// parameter with ".reason" appended); a unit label is named after its parameter with ".unit"
// appended, its caption with ".caption". Assistive technology names each editor by its caption
// (without the marker of unsaved changes).
//
// The form (see ParameterForm) checks the set as the user sees it: the lower end of the measuring
// range must lie below the upper end shown beside it, both within the limits in the unit chosen.
// Choosing another unit converts the ends of the range into it (reported before the unit), and a
// note under the range says so (also given with rangeConverted). Numbers are shown and taken as the
// language of the texts writes them (see FormNumbers). Keys typed into the form stay in it:
// Return and Enter commit the field, Escape brings back its last committed value.
//
// The whole form scrolls in a small window, and who the device is goes under the form when
// there is no room beside it.
//
// Parameters that are kept nowhere yet (see setUnsaved) have a bold caption with " *" and a
// tooltip that says where they are missing; the window title then ends in " *".
class OfflineParameterDialog : public QWidget {
    Q_OBJECT
public:
    OfflineParameterDialog(const ProjectDevice& device, DeviceType type, const DtmTexts& texts,
                           QWidget* parent = nullptr);
    ~OfflineParameterDialog() override;

    // Shows another parameter set of the same device, e.g. after it was loaded from the device.
    void setParameters(const std::vector<DeviceParameter>& parameters);
    // Shows all texts anew in the language `texts` now has.
    void retranslate(const DtmTexts& texts);
    // Blocks editing while the parameter set is being transferred.
    void setEditable(bool editable);
    // Who the device is, as it last told; nothing while it has not been online.
    void setIdentity(const std::optional<DeviceIdentity>& identity);
    // What the device reports now about its process (a sensor fault, say), shown above the
    // form ("conditionNote"); nothing while it is not online and answering.
    void setCondition(const std::optional<DeviceDiagnostics>& diagnostics);
    // The connection's state in words, whether Connect is offered, and whether the device's
    // write protection is on as last read (see DeviceConnectionLine).
    void setConnection(const QString& state, bool canConnect, bool writeProtected);
    // The parameters whose values are not saved in the project file, and those not stored in
    // the device.
    void setUnsaved(const std::vector<std::string>& notSaved,
                    const std::vector<std::string>& notStored);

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
    // The user pressed Connect.
    void connectRequested();
    // The ends of the range were converted into a new unit; `note` says so.
    void rangeConverted(const QString& note);

private:
    // The widgets of one row of the form (the row itself is the form's, at the same index).
    struct Editors {
        QLabel* caption = nullptr;
        QLineEdit* line = nullptr; // numbers and read-only values
        QComboBox* list = nullptr; // enumerations
        QLabel* unit = nullptr;    // beside the ends of the measuring range
        QLabel* reason = nullptr;  // under the editor: why its entry is not valid
    };
    using Row = ParameterForm::Row;
    // A group of the form: its box and its form.
    struct Section {
        QGroupBox* box = nullptr;
        QFormLayout* form = nullptr;
    };

    void addRow(const std::string& name, const ParameterDefinition* definition);
    // Tab goes through the fields group by group, as the form shows them, whatever order the
    // parameters came in.
    void orderTabs();
    Section& sectionFor(const ParameterDefinition* definition);
    // Tells the form what every editor shows now.
    void pullShown();
    // Shows what the form holds now in every editor; `afresh` puts each field's cursor at its
    // start, as for a value shown anew.
    void showForm(bool afresh);
    // Reports the values the form took, in its order (after the editors show them).
    void reportEdits();
    void showRow(const Row& row, Editors& editors, bool afresh);
    void showConversionNote();
    void showUnsavedMark(const Row& row, Editors& editors);
    void updateTitle();
    void showCondition();
    // Gives the captions of all groups one width, so that the fields line up.
    void alignCaptions();
    void setMark(Editors& editors, const QString& reason);
    void updateUnitLabels();
    void applyTexts();
    QWidget* editorOf(const Editors& editors) const;

    const std::string tag_;
    ParameterForm form_;
    const std::uint32_t address_;
    const std::optional<DeviceConnection> connection_; // how the device is reached
    DtmTexts texts_;
    bool editable_ = true;
    std::optional<DeviceDiagnostics> condition_;

    ScrolledColumns* body_;
    QLabel* caption_;
    QLabel* tagCaption_;
    QLabel* typeCaption_;
    QLabel* typeName_;
    QLabel* addressCaption_;
    QLabel* addressValue_;
    QLabel* conditionIcon_;
    QLabel* conditionNote_;
    QLabel* connectionCaption_;
    DeviceConnectionLine* connectionLine_;
    QLabel* unknownTypeNote_;
    QWidget* formArea_;
    Section range_;
    Section output_;
    Section damping_;
    Section other_;
    QLabel* conversionNote_;
    DeviceIdentityBox* identity_;
    // A deque, so that rows added for unexpected parameters leave the others where they are
    // (the editors' handlers refer to them).
    std::deque<Editors> editors_;
};

} // namespace calden::pluginframe
