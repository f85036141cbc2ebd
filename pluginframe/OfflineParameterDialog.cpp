#include "pluginframe/OfflineParameterDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "pluginframe/DialogParts.h"
#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

namespace {

const char* const kInvalidProperty = "invalid";

// The ends of the measuring range are given in the unit the unit parameter holds.
bool inMeasuringUnit(std::string_view name) {
    return name == "RangeLower" || name == "RangeUpper";
}

void setMark(QWidget& editor, const QString& reason) {
    const bool invalid = !reason.isEmpty();
    editor.setProperty(kInvalidProperty, invalid);
    editor.setToolTip(reason);
    editor.setStyleSheet(invalid ? QStringLiteral("border: 2px solid #c62828;") : QString());
}

} // namespace

OfflineParameterDialog::OfflineParameterDialog(const ProjectDevice& device, const DtmTexts& texts,
                                               QWidget* parent)
    : QWidget(parent), tag_(device.tag), type_(device.type), address_(device.address),
      texts_(texts), caption_(PlainLabel(this)), tagCaption_(PlainLabel(this)),
      typeCaption_(PlainLabel(this)), typeName_(PlainLabel(this)),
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

    for (const ParameterDefinition& definition : definitions)
        addRow(definition.name, &definition);
    // A form as wide as a large window is hard to read: editors stop at a comfortable width.
    formArea_->setMaximumWidth(640);
    layout->addWidget(formArea_);
    layout->addStretch();

    applyTexts();
    setParameters(device.parameters);
}

void OfflineParameterDialog::addRow(const std::string& name,
                                    const ParameterDefinition* definition) {
    Row& row = rows_.emplace_back();
    row.name = name;
    row.definition = definition;
    row.caption = PlainLabel(formArea_);

    if (definition != nullptr && definition->kind == ParameterDefinition::Kind::Enumeration) {
        row.list = new QComboBox(formArea_);
        row.list->setObjectName(ToQString(name));
        for (const std::string& choice : definition->choices)
            row.list->addItem(QString(), ToQString(choice));
        connect(row.list, &QComboBox::activated, this, [this, &row](int index) {
            commit(row, row.list->itemData(index).toString().toStdString());
            if (row.name == UnitParameter(type_))
                updateUnitLabels();
        });
        form_->addRow(row.caption, row.list);
        return;
    }

    row.line = new QLineEdit(formArea_);
    row.line->setObjectName(ToQString(name));
    if (definition == nullptr) {
        row.line->setReadOnly(true);
    } else {
        connect(row.line, &QLineEdit::editingFinished, this,
                [this, &row] { commit(row, row.line->text().trimmed().toStdString()); });
    }
    if (definition == nullptr || !inMeasuringUnit(name) || UnitParameter(type_).empty()) {
        form_->addRow(row.caption, row.line);
        return;
    }
    row.unit = PlainLabel(formArea_);
    row.unit->setObjectName(ToQString(name + ".unit"));
    auto* field = new QHBoxLayout;
    field->addWidget(row.line, 1);
    field->addWidget(row.unit);
    form_->addRow(row.caption, field);
}

OfflineParameterDialog::Row* OfflineParameterDialog::findRow(std::string_view name) {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.name == name; });
    return found == rows_.end() ? nullptr : &*found;
}

QWidget* OfflineParameterDialog::editorOf(const Row& row) const {
    return row.list != nullptr ? static_cast<QWidget*>(row.list) : row.line;
}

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
        rows_.back().caption->setText(ToQString(texts_.name(parameter.name)));
        showValue(rows_.back(), parameter.value);
    }
    updateUnitLabels();
}

void OfflineParameterDialog::showValue(Row& row, const std::string& value) {
    row.value = value;
    if (row.line != nullptr) {
        row.line->setText(ToQString(value));
        row.line->setCursorPosition(0);
    } else {
        // A value that is no choice gets an entry of its own, so that it is shown as it is.
        const int choices = static_cast<int>(row.definition->choices.size());
        while (row.list->count() > choices)
            row.list->removeItem(choices);
        int index = row.list->findData(ToQString(value));
        if (index < 0 && !value.empty()) {
            row.list->addItem(ToQString(value), ToQString(value));
            index = choices;
        }
        row.list->setCurrentIndex(index);
    }
    // A parameter the set does not name is missing, not wrong.
    setMark(*editorOf(row), value.empty() ? QString() : invalidReason(row, value));
}

void OfflineParameterDialog::commit(Row& row, const std::string& value) {
    if (!editable_) {
        showValue(row, row.value);
        return;
    }
    if (row.line != nullptr && row.line->text() != ToQString(value))
        row.line->setText(ToQString(value));
    const QString reason = invalidReason(row, value);
    setMark(*editorOf(row), reason);
    if (!reason.isEmpty() || value == row.value)
        return;
    row.value = value;
    Q_EMIT parameterEdited(ToQString(row.name), ToQString(value));
}

QString OfflineParameterDialog::invalidReason(const Row& row, const std::string& value) const {
    if (row.definition == nullptr || IsValidParameterValue(*row.definition, value))
        return {};
    if (row.list != nullptr)
        return ToQString(texts_.message("InvalidChoice", {value}));
    return ToQString(
        texts_.message("InvalidNumber", {QString::number(row.definition->minimum).toStdString(),
                                         QString::number(row.definition->maximum).toStdString()}));
}

void OfflineParameterDialog::updateUnitLabels() {
    // Types without a unit parameter have no unit labels (and may even have a read-only
    // parameter with an empty name, which is no unit row).
    const Row* unitRow = findRow(UnitParameter(type_));
    const std::string unit = unitRow == nullptr || unitRow->list == nullptr
                                 ? std::string()
                                 : unitRow->list->currentData().toString().toStdString();
    const QString unitText =
        unit.empty() ? QString() : ToQString(texts_.choice(unitRow->name, unit));
    for (const Row& row : rows_) {
        if (row.unit != nullptr)
            row.unit->setText(unitText);
    }
}

void OfflineParameterDialog::retranslate(const DtmTexts& texts) {
    texts_ = texts;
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
            for (int i = 0; i < static_cast<int>(row.definition->choices.size()); ++i)
                row.list->setItemText(
                    i, ToQString(texts_.choice(row.name, row.definition->choices[i])));
        }
        // The reason of a mark in the new language.
        QWidget& editor = *editorOf(row);
        if (editor.property(kInvalidProperty).toBool()) {
            const QString shown = row.list != nullptr ? row.list->currentData().toString()
                                                      : row.line->text().trimmed();
            setMark(editor, invalidReason(row, shown.toStdString()));
        }
    }
    updateUnitLabels();
}

void OfflineParameterDialog::setEditable(bool editable) {
    editable_ = editable;
    formArea_->setEnabled(editable);
}

} // namespace calden::pluginframe
