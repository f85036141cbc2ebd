/*
 * Shows one device's parameters as a form, with an editor for each defined parameter and a
 * read-only line for the others. A row holds the last loaded or accepted value in the file's
 * writing, while its editor may show something else. User input goes through commit and settle,
 * which check it and then either mark it or store it and emit parameterEdited; loaded values go
 * through showValue, which does not emit it. The two range ends are checked against each other, so
 * a change to one checks the other again. Call commitShown before relying on the stored values, as
 * typed text may still be pending.
 */
#include "pluginframe/OfflineParameterDialog.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "pluginframe/DialogParts.h"
#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

namespace {

// Dynamic property on a row's editor: setMark writes it, and commitShown and applyTexts read it to
// find the marked rows.
const char* const kInvalidProperty = "invalid";

constexpr std::string_view kRangeLower = "RangeLower";
constexpr std::string_view kRangeUpper = "RangeUpper";

// The ends of the measuring range are given in the unit the unit parameter holds.
bool inMeasuringUnit(std::string_view name) {
    return name == kRangeLower || name == kRangeUpper;
}

} // namespace

OfflineParameterDialog::OfflineParameterDialog(const ProjectDevice& device, const DtmTexts& texts,
                                               QWidget* parent)
    : QWidget(parent), tag_(device.tag), type_(device.type), address_(device.address),
      texts_(texts), numbers_(texts.language()), caption_(PlainLabel(this)),
      tagCaption_(PlainLabel(this)), typeCaption_(PlainLabel(this)), typeName_(PlainLabel(this)),
      addressCaption_(PlainLabel(this)), unknownTypeNote_(PlainLabel(this)),
      formArea_(new QWidget(this)), form_(new QFormLayout(formArea_)) {
    caption_->setObjectName(QStringLiteral("caption"));
    Emphasize(*caption_, 1.25);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    auto* header = new QFormLayout;
    layout->addLayout(header);
    auto* tag = PlainLabel(this, ToQString(tag_));
    tag->setObjectName(QStringLiteral("deviceTag"));
    typeName_->setObjectName(QStringLiteral("deviceType"));
    auto* address = PlainLabel(this, QString::number(address_));
    address->setObjectName(QStringLiteral("address"));
    header->addRow(tagCaption_, tag);
    header->addRow(typeCaption_, typeName_);
    header->addRow(addressCaption_, address);

    // A type without definitions: its parameters are shown read-only, and the note says why.
    const std::vector<ParameterDefinition>& definitions = ParameterDefinitions(type_);
    unknownTypeNote_->setObjectName(QStringLiteral("unknownTypeNote"));
    unknownTypeNote_->setWordWrap(true);
    unknownTypeNote_->setVisible(definitions.empty());
    layout->addWidget(unknownTypeNote_);

    // Rows keep a pointer to their definition, so the table has to outlive the dialog.
    for (const ParameterDefinition& definition : definitions)
        addRow(definition.name, &definition);
    // A form as wide as a large window is hard to read: editors stop at a comfortable width.
    formArea_->setMaximumWidth(640);
    layout->addWidget(formArea_);
    layout->addStretch();

    // Needs the rows to exist, because it gives them their captions and choice texts. The values
    // follow, so that marks and unit labels are worked out on a complete form.
    applyTexts();
    setParameters(device.parameters);
}

void OfflineParameterDialog::addRow(const std::string& name,
                                    const ParameterDefinition* definition) {
    // The handlers below keep a reference to this row, so rows_ must be a container that does not
    // move its elements when it grows.
    Row& row = rows_.emplace_back();
    row.name = name;
    row.definition = definition;
    row.caption = PlainLabel(formArea_);
    row.reason = PlainLabel(formArea_);
    row.reason->setObjectName(ToQString(name + ".reason"));
    row.reason->setWordWrap(true);
    row.reason->setStyleSheet(QStringLiteral("color: #c62828;"));
    row.reason->hide();
    // The editor (with its unit) and under it the reason of a mark.
    auto* field = new QVBoxLayout;
    auto* editorLine = new QHBoxLayout;
    field->addLayout(editorLine);
    field->addWidget(row.reason);
    form_->addRow(row.caption, field);

    if (definition != nullptr && definition->kind == ParameterDefinition::Kind::Enumeration) {
        row.list = new QComboBox(formArea_);
        row.list->setObjectName(ToQString(name));
        // The item's data holds the choice as the file writes it; its visible text stays empty
        // until applyTexts fills it in. Values are read from the data, so they do not depend on
        // the language.
        for (const std::string& choice : definition->choices)
            row.list->addItem(QString(), ToQString(choice));
        // activated comes only from a choice by the user, not from setCurrentIndex, so showing a
        // loaded value is not taken for an edit.
        connect(row.list, &QComboBox::activated, this, [this, &row](int index) {
            commit(row, row.list->itemData(index).toString().toStdString());
            if (row.name == UnitParameter(type_))
                updateUnitLabels();
        });
        editorLine->addWidget(row.list, 1);
        return;
    }

    row.line = new QLineEdit(formArea_);
    row.line->setObjectName(ToQString(name));
    editorLine->addWidget(row.line, 1);
    if (definition == nullptr) {
        row.line->setReadOnly(true);
    } else {
        row.line->installEventFilter(this);
        connect(row.line, &QLineEdit::editingFinished, this, [this, &row] {
            // editingFinished also comes when the focus just passes through. Without this check,
            // leaving an empty field untouched could mark it as invalid.
            if (typedInto(row))
                commit(row, shownValue(row));
        });
    }
    // Only an editable range end gets a unit label, and only if the device type has a unit
    // parameter; the other rows keep row.unit null.
    if (definition == nullptr || !inMeasuringUnit(name) || UnitParameter(type_).empty())
        return;
    row.unit = PlainLabel(formArea_);
    row.unit->setObjectName(ToQString(name + ".unit"));
    editorLine->addWidget(row.unit);
}

const OfflineParameterDialog::Row* OfflineParameterDialog::findRow(std::string_view name) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.name == name; });
    return found == rows_.end() ? nullptr : &*found;
}

OfflineParameterDialog::Row* OfflineParameterDialog::findRow(std::string_view name) {
    // The cast only gives back the write access this non-const object has anyway, so the search
    // exists once.
    return const_cast<Row*>(std::as_const(*this).findRow(name));
}

const OfflineParameterDialog::Row* OfflineParameterDialog::otherRangeEnd(const Row& row) const {
    // Read-only rows take no part in the range check, even when they bear the name of a range end.
    if (row.definition == nullptr || !inMeasuringUnit(row.name))
        return nullptr;
    const Row* other = findRow(row.name == kRangeLower ? kRangeUpper : kRangeLower);
    return other != nullptr && other->line != nullptr && other->definition != nullptr ? other
                                                                                      : nullptr;
}

OfflineParameterDialog::Row* OfflineParameterDialog::otherRangeEnd(const Row& row) {
    return const_cast<Row*>(std::as_const(*this).otherRangeEnd(row));
}

QWidget* OfflineParameterDialog::editorOf(const Row& row) const {
    return row.list != nullptr ? static_cast<QWidget*>(row.list) : row.line;
}

// Loads a whole set and overwrites text that was typed but not committed. Parameters without a row
// get a read-only one, which stays for later sets. If a name occurs twice, its first value is the
// one shown.
void OfflineParameterDialog::setParameters(const std::vector<DeviceParameter>& parameters) {
    // Rows the set does not name show nothing.
    for (Row& row : rows_) {
        const auto given = std::find_if(
            parameters.begin(), parameters.end(),
            [&](const DeviceParameter& parameter) { return parameter.name == row.name; });
        showValue(row, given == parameters.end() ? std::string() : given->value);
    }
    for (const DeviceParameter& parameter : parameters) {
        if (findRow(parameter.name) != nullptr)
            continue;
        addRow(parameter.name, nullptr);
        // The captions set by applyTexts reach only the rows that existed then, so a row added
        // here gets its own.
        rows_.back().caption->setText(ToQString(texts_.name(parameter.name)));
        showValue(rows_.back(), parameter.value);
    }
    // Each end of the range was checked before the other one was shown.
    remarkRange();
    updateUnitLabels();
}

void OfflineParameterDialog::showValue(Row& row, const std::string& value) {
    row.value = value;
    if (row.line != nullptr) {
        row.line->setText(row.definition != nullptr ? numbers_.toScreen(value) : ToQString(value));
        // Puts the cursor at the start, so that a value longer than the field shows its beginning.
        row.line->setCursorPosition(0);
    } else {
        // A value that is no choice gets an entry of its own, so that it is shown as it is.
        const int choices = static_cast<int>(row.definition->choices.size());
        // Removes the extra entry of an earlier value. With three choices it sits at index 3,
        // behind 0 to 2, so everything from there on goes.
        while (row.list->count() > choices)
            row.list->removeItem(choices);
        int index = row.list->findData(ToQString(value));
        if (index < 0 && !value.empty()) {
            row.list->addItem(ToQString(value), ToQString(value));
            index = choices;
        }
        // An empty value leaves index at -1, which clears the selection instead of showing the
        // first choice.
        row.list->setCurrentIndex(index);
    }
    // A parameter the set does not name is missing, not wrong.
    setMark(row, value.empty() ? QString() : invalidReason(row, value));
}

// Gives the value in the file's writing, whether it was committed or not; a list without a
// selection gives an empty text.
std::string OfflineParameterDialog::shownValue(const Row& row) const {
    if (row.list != nullptr)
        return row.list->currentData().toString().toStdString();
    return row.definition != nullptr ? numbers_.fromScreen(row.line->text())
                                     : row.line->text().toStdString();
}

// Compares with the stored value as it would be shown in the current language, so numbers_ must
// still be the one the text was written with. Lists never count as typed into, since they commit
// at once.
bool OfflineParameterDialog::typedInto(const Row& row) const {
    return row.line != nullptr && row.definition != nullptr &&
           row.line->text() != numbers_.toScreen(row.value);
}

// Example with a stored range of 0 to 100: typing 150 as the lower end marks both ends and stores
// nothing. Typing 200 as the upper end then stores 200, since 150 is below it, and the pending 150
// is settled again and stored too.
void OfflineParameterDialog::commit(Row& row, const std::string& value) {
    if (!editable_) {
        // The editor already shows the new input at this point, so the stored value is put back.
        showValue(row, row.value);
        return;
    }
    settle(row, value);
    // An end of the range held back for the other end may be valid now, or no longer.
    if (Row* other = otherRangeEnd(row); other != nullptr) {
        if (typedInto(*other))
            settle(*other, shownValue(*other));
        else if (!other->value.empty())
            setMark(*other, invalidReason(*other, other->value));
    }
}

void OfflineParameterDialog::settle(Row& row, const std::string& value) {
    // Writes the input back in the language's form: with a decimal comma, a typed 2.5 turns into
    // 2,5.
    if (row.line != nullptr)
        row.line->setText(numbers_.toScreen(value));
    const QString reason = invalidReason(row, value);
    setMark(row, reason);
    // Invalid input stays on the screen but not in row.value, so Escape can bring back the old
    // value and the row still counts as typed into. The comparison is by text: 2.50 in place of
    // 2.5 is an edit.
    if (!reason.isEmpty() || value == row.value)
        return;
    row.value = value;
    Q_EMIT parameterEdited(ToQString(row.name), ToQString(value));
}

// An empty result means valid. The row's own limits or choices come first, then the order of the
// range; a row without a definition has nothing to be checked against.
QString OfflineParameterDialog::invalidReason(const Row& row, const std::string& value) const {
    if (row.definition == nullptr)
        return {};
    if (!IsValidParameterValue(*row.definition, value)) {
        if (row.list != nullptr)
            return ToQString(texts_.message("InvalidChoice", {value}));
        return ToQString(
            texts_.message("InvalidNumber", {numbers_.format(row.definition->minimum),
                                             numbers_.format(row.definition->maximum)}));
    }
    // The ends of the measuring range are checked against each other as the user sees them;
    // an other end that is empty or not valid itself says nothing about this one.
    const Row* other = otherRangeEnd(row);
    if (other == nullptr)
        return {};
    // Takes what the other end shows, not what it has stored, so that two ends typed one after the
    // other are judged as a pair.
    const std::string otherValue = shownValue(*other);
    double own = 0;
    double theirs = 0;
    if (!IsValidParameterValue(*other->definition, otherValue) ||
        !ParseParameterNumber(value, &own) || !ParseParameterNumber(otherValue, &theirs))
        return {};
    // Both comparisons are strict: 20 to 20 is refused at either end.
    const bool ordered = row.name == kRangeLower ? own < theirs : theirs < own;
    return ordered ? QString() : ToQString(texts_.message("RangeOrder"));
}

// An empty reason removes the mark. The tool tip is more than display, as commitShown returns it
// as the reason.
void OfflineParameterDialog::setMark(Row& row, const QString& reason) {
    const bool invalid = !reason.isEmpty();
    QWidget& editor = *editorOf(row);
    editor.setProperty(kInvalidProperty, invalid);
    editor.setToolTip(reason);
    editor.setStyleSheet(invalid ? QStringLiteral("border: 2px solid #c62828;") : QString());
    row.reason->setText(reason);
    row.reason->setVisible(invalid);
}

// Checks both ends once both are shown. Going from 0 to 100 over to 200 to 300, the lower end is
// first marked because 200 is held against the old 100; this pass clears that mark.
void OfflineParameterDialog::remarkRange() {
    for (Row& row : rows_) {
        if (row.line == nullptr || row.definition == nullptr || !inMeasuringUnit(row.name))
            continue;
        // An empty field that was never typed into is missing, not wrong.
        const std::string shown = shownValue(row);
        if (!shown.empty() || typedInto(row))
            setMark(row, invalidReason(row, shown));
    }
}

std::optional<OfflineParameterDialog::InvalidEntry> OfflineParameterDialog::commitShown() {
    // A locked form gives up nothing and reports no invalid entry, so its pending text stays
    // uncommitted.
    if (!editable_)
        return std::nullopt;
    for (Row& row : rows_) {
        if (typedInto(row))
            commit(row, shownValue(row));
    }
    // A loop of its own, because committing one range end can set or clear the mark of a row
    // already passed. Marks on loaded values count too, even if the user never touched them.
    for (const Row& row : rows_) {
        const QWidget& editor = *editorOf(row);
        if (editor.property(kInvalidProperty).toBool())
            return InvalidEntry{row.caption->text(), editor.toolTip()};
    }
    return std::nullopt;
}

// Handles Enter and Escape for the editable lines, the only editors this filter is installed on;
// lists keep their own handling of keys.
bool OfflineParameterDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [&](const Row& row) { return row.line == watched; });
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (found == rows_.end() ||
        (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape))
        return QWidget::eventFilter(watched, event);
    // The keys belong to the form: taken here, they never reach a window around it.
    event->accept();
    if (key == Qt::Key_Escape) {
        // Puts the stored value back. The other range end may have been judged against the dropped
        // text, so both marks are worked out again; nothing is committed.
        showValue(*found, found->value);
        remarkRange();
    } else {
        // The line edit does not see the key and so does not report editingFinished for it, which
        // is why the commit happens here.
        commit(*found, shownValue(*found));
    }
    return true;
}

void OfflineParameterDialog::updateUnitLabels() {
    // Types without a unit parameter have no unit labels (and may even have a read-only
    // parameter with an empty name, which is no unit row).
    const Row* unitRow = findRow(UnitParameter(type_));
    const std::string unit = unitRow == nullptr || unitRow->list == nullptr
                                 ? std::string()
                                 : unitRow->list->currentData().toString().toStdString();
    // A unit that is not empty implies that unitRow was found, so it can be used on this path.
    const QString unitText =
        unit.empty() ? QString() : ToQString(texts_.choice(unitRow->name, unit));
    for (const Row& row : rows_) {
        if (row.unit != nullptr)
            row.unit->setText(unitText);
    }
}

void OfflineParameterDialog::retranslate(const DtmTexts& texts) {
    // Numbers shown follow the new language; what was typed and not committed stays typed.
    std::vector<std::optional<std::string>> typed;
    // Has to run before numbers_ changes: "2,5" typed in German is read as 2.5 here and can then
    // be written in the new language. The entries match rows_ by index, and an empty one means the
    // stored value is shown.
    for (const Row& row : rows_)
        typed.push_back(typedInto(row) ? std::optional(shownValue(row)) : std::nullopt);
    texts_ = texts;
    numbers_ = FormNumbers(texts.language());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        // Only the text changes here: nothing is committed or emitted, and pending input still
        // counts as typed into.
        if (row.line != nullptr && row.definition != nullptr)
            row.line->setText(numbers_.toScreen(typed[i].value_or(row.value)));
    }
    applyTexts();
}

void OfflineParameterDialog::applyTexts() {
    const QString caption = ToQString(texts_.name("OfflineDialog"));
    caption_->setText(caption);
    setWindowTitle(ToQString(tag_) + QStringLiteral(" - ") + caption);
    tagCaption_->setText(ToQString(texts_.name("DeviceTag")));
    typeCaption_->setText(ToQString(texts_.name("DeviceType")));
    typeName_->setText(ToQString(texts_.name(type_)));
    addressCaption_->setText(ToQString(texts_.name("Address")));
    unknownTypeNote_->setText(ToQString(texts_.message("UnknownDeviceType", {type_})));

    for (Row& row : rows_) {
        row.caption->setText(ToQString(texts_.name(row.name)));
        if (row.list != nullptr) {
            // Covers only the defined choices; an extra entry for an unlisted value keeps its text
            // as loaded.
            for (int i = 0; i < static_cast<int>(row.definition->choices.size()); ++i)
                row.list->setItemText(
                    i, ToQString(texts_.choice(row.name, row.definition->choices[i])));
        }
        // The reason of a mark in the new language.
        if (editorOf(row)->property(kInvalidProperty).toBool())
            setMark(row, invalidReason(row, shownValue(row)));
    }
    updateUnitLabels();
}

void OfflineParameterDialog::setEditable(bool editable) {
    // Set before the form is disabled: a line that loses the focus through this can report
    // editingFinished, and commit must then already see the form as locked and put the stored
    // value back.
    editable_ = editable;
    formArea_->setEnabled(editable);
}

} // namespace calden::pluginframe
