#include "dtmui/OfflineParameterDialog.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "dtm/DeviceConditions.h"
#include "dtm/EngineeringUnits.h"
#include "dtm/ParameterTexts.h"
#include "dtmui/DeviceConnectionLine.h"
#include "dtmui/DeviceIdentityBox.h"
#include "dtmui/DialogParts.h"
#include "dtmui/ScrolledColumns.h"

namespace calden::pluginframe {

namespace {

const char* const kInvalidProperty = "invalid";

// The ends of the measuring range (the type names their parameters) are given in the unit the
// unit parameter holds.
bool isRangeEnd(const DeviceType& type, std::string_view name) {
    return name == type.rangeLower || name == type.rangeUpper;
}

// Number fields hold about ten characters: wide enough for any value of a range, narrow
// enough to stay beside their unit on a wide window.
constexpr qsizetype kNumberFieldCharacters = 12;
// Values of parameters the type does not define are texts of any kind: they get more room.
constexpr qsizetype kTextFieldCharacters = 2 * kNumberFieldCharacters;

const char* const kUnsavedMarker = " *";

// A reason under a field is broken into lines of about this many characters at least.
constexpr int kReasonCharacters = 28;

QFormLayout* captionedForm(QWidget* owner) {
    auto* form = new QFormLayout(owner);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return form;
}

} // namespace

OfflineParameterDialog::OfflineParameterDialog(const ProjectDevice& device, DeviceType type,
                                               const DtmTexts& texts, QWidget* parent)
    : QWidget(parent), tag_(device.tag), type_(std::move(type)), address_(device.address),
      connection_(device.connection), texts_(texts), numbers_(texts.conventions()),
      body_(new ScrolledColumns(ScrolledColumns::Width::OwnWidths, this)),
      caption_(PlainLabel(this)), tagCaption_(PlainLabel(this)), typeCaption_(PlainLabel(this)),
      typeName_(PlainLabel(this)), addressCaption_(PlainLabel(this)),
      addressValue_(PlainLabel(this)), conditionIcon_(PlainLabel(this)),
      conditionNote_(PlainLabel(this)), connectionCaption_(PlainLabel(this)),
      connectionLine_(new DeviceConnectionLine(texts, this)), unknownTypeNote_(PlainLabel(this)),
      formArea_(new QWidget(this)), conversionNote_(PlainLabel(this)),
      identity_(new DeviceIdentityBox(texts, this)) {
    caption_->setObjectName(QStringLiteral("caption"));
    Emphasize(*caption_, 1.25);

    // Everything scrolls in a small window; the identity goes under the form when narrow.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);
    QVBoxLayout* layout = body_->head();
    layout->addWidget(caption_);
    auto* header = new QFormLayout;
    layout->addLayout(header);
    auto* tag = PlainLabel(this, ToQString(tag_));
    tag->setObjectName(QStringLiteral("deviceTag"));
    typeName_->setObjectName(QStringLiteral("deviceType"));
    QLabel* address = addressValue_;
    address->setObjectName(QStringLiteral("address"));
    header->addRow(tagCaption_, tag);
    header->addRow(typeCaption_, typeName_);
    header->addRow(addressCaption_, address);
    header->addRow(connectionCaption_, connectionLine_);
    connect(connectionLine_, &DeviceConnectionLine::connectRequested, this,
            &OfflineParameterDialog::connectRequested);

    // What the device reports about its process, while it is online and reports anything.
    conditionIcon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    conditionNote_->setObjectName(QStringLiteral("conditionNote"));
    conditionNote_->setWordWrap(true);
    QFont bold = conditionNote_->font();
    bold.setBold(true);
    conditionNote_->setFont(bold);
    auto* condition = new QHBoxLayout;
    condition->addWidget(conditionIcon_, 0, Qt::AlignTop);
    condition->addWidget(conditionNote_, 1);
    layout->addLayout(condition);
    conditionIcon_->hide();
    conditionNote_->hide();

    // A type without definitions: its parameters are shown read-only, and the note says why.
    const std::vector<ParameterDefinition>& definitions = type_.parameters;
    unknownTypeNote_->setObjectName(QStringLiteral("unknownTypeNote"));
    unknownTypeNote_->setWordWrap(true);
    unknownTypeNote_->setVisible(definitions.empty());
    layout->addWidget(unknownTypeNote_);

    // The groups in the order an engineer sets a transmitter up, the identity beside them.
    auto* groups = new QVBoxLayout(formArea_);
    groups->setContentsMargins(0, 0, 0, 0);
    for (Section* section : {&range_, &output_, &damping_, &other_}) {
        section->box = new QGroupBox(formArea_);
        section->form = captionedForm(section->box);
        section->box->hide(); // until a parameter of its group is added
        groups->addWidget(section->box);
    }
    range_.box->setObjectName(ToQString(GroupCaptionId(ParameterDefinition::Group::Range)));
    output_.box->setObjectName(ToQString(GroupCaptionId(ParameterDefinition::Group::Output)));
    damping_.box->setObjectName(ToQString(GroupCaptionId(ParameterDefinition::Group::Damping)));
    other_.box->setObjectName(QStringLiteral("OtherParameters"));
    conversionNote_->setObjectName(QStringLiteral("conversionNote"));
    conversionNote_->setParent(range_.box);
    conversionNote_->setWordWrap(true);
    conversionNote_->hide();
    range_.form->addRow(conversionNote_);
    groups->addStretch();
    body_->first()->addWidget(formArea_);
    body_->second()->addWidget(identity_);
    body_->second()->addStretch();

    for (const ParameterDefinition& definition : definitions)
        addRow(definition.name, &definition);
    orderTabs();

    applyTexts();
    setParameters(device.parameters);
}

OfflineParameterDialog::~OfflineParameterDialog() {
    // A window closing as it goes takes the focus from its field, which would then report the
    // end of its editing to a form already half gone.
    for (const Row& row : rows_)
        editorOf(row)->disconnect(this);
}

OfflineParameterDialog::Section&
OfflineParameterDialog::sectionFor(const ParameterDefinition* definition) {
    if (definition == nullptr)
        return other_;
    switch (definition->group) {
    case ParameterDefinition::Group::Range:
        return range_;
    case ParameterDefinition::Group::Output:
        return output_;
    case ParameterDefinition::Group::Damping:
        return damping_;
    case ParameterDefinition::Group::Other:
        return other_;
    }
    return other_;
}

void OfflineParameterDialog::addRow(const std::string& name,
                                    const ParameterDefinition* definition) {
    Section& section = sectionFor(definition);
    section.box->show();
    QWidget* owner = section.box;
    Row& row = rows_.emplace_back();
    row.name = name;
    row.definition = definition;
    row.caption = PlainLabel(owner);
    row.caption->setObjectName(ToQString(name + ".caption"));
    row.caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.reason = PlainLabel(owner);
    row.reason->setObjectName(ToQString(name + ".reason"));
    row.reason->setWordWrap(true);
    ShowAsFault(*row.reason, true);
    row.reason->hide();
    // The editor (with its unit) and under it the reason of a mark.
    auto* field = new QVBoxLayout;
    auto* editorLine = new QHBoxLayout;
    field->addLayout(editorLine);
    field->addWidget(row.reason);
    // The range keeps its note last.
    if (&section == &range_)
        section.form->insertRow(section.form->rowCount() - 1, row.caption, field);
    else
        section.form->addRow(row.caption, field);

    if (definition != nullptr && definition->kind == ParameterDefinition::Kind::Enumeration) {
        row.list = new QComboBox(owner);
        row.list->setObjectName(ToQString(name));
        row.list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const std::string& choice : definition->choices)
            row.list->addItem(QString(), ToQString(choice));
        connect(row.list, &QComboBox::activated, this, [this, &row](int index) {
            const std::string chosen = row.list->itemData(index).toString().toStdString();
            const bool unitChosen = row.name == type_.unitParameter;
            const bool converted =
                unitChosen && editable_ && chosen != row.value && convertRange(row.value, chosen);
            commit(row, chosen);
            if (unitChosen) {
                updateUnitLabels();
                remarkRange();
            }
            // Told once the whole change is reported, so that it is the last word.
            if (converted)
                Q_EMIT rangeConverted(conversionNote_->text());
        });
        // What the device only reports is shown, never chosen.
        row.list->setEnabled(!definition->readOnly);
        editorLine->addWidget(row.list);
        editorLine->addStretch();
        row.caption->setFixedHeight(row.list->sizeHint().height());
        row.caption->setBuddy(row.list);
        return;
    }

    row.line = new QLineEdit(owner);
    row.line->setObjectName(ToQString(name));
    row.caption->setFixedHeight(row.line->sizeHint().height());
    row.caption->setBuddy(row.line);
    if (definition == nullptr) {
        row.line->setReadOnly(true);
        row.line->setMinimumWidth(row.line->fontMetrics().horizontalAdvance(
            QString(kTextFieldCharacters, QLatin1Char('x'))));
        editorLine->addWidget(row.line, 1);
        return;
    }
    row.line->setFixedWidth(row.line->fontMetrics().horizontalAdvance(
                                QString(kNumberFieldCharacters, QLatin1Char('0'))) +
                            row.line->textMargins().left() + row.line->textMargins().right() + 12);
    editorLine->addWidget(row.line);
    row.line->installEventFilter(this);
    connect(row.line, &QLineEdit::editingFinished, this, [this, &row] {
        if (typedInto(row) && !row.notConverted)
            commit(row, shownValue(row));
    });
    // Typing into an entry left unconverted is answering for it.
    connect(row.line, &QLineEdit::textEdited, this, [&row] { row.notConverted = false; });
    row.line->setReadOnly(definition->readOnly);
    if (definition->inMeasuringUnit && !type_.unitParameter.empty()) {
        row.unit = PlainLabel(owner);
        row.unit->setObjectName(ToQString(name + ".unit"));
        editorLine->addWidget(row.unit);
    } else if (!definition->unit.empty()) {
        // A fixed unit is written by its symbol in every language.
        auto* unit = PlainLabel(owner, ToQString(definition->unit));
        unit->setObjectName(ToQString(name + ".unit"));
        editorLine->addWidget(unit);
    }
    editorLine->addStretch();
}

void OfflineParameterDialog::orderTabs() {
    QWidget* previous = nullptr;
    for (const Section* section : {&range_, &output_, &damping_, &other_}) {
        for (const Row& row : rows_) {
            if (&sectionFor(row.definition) != section)
                continue;
            QWidget* editor = editorOf(row);
            if (previous != nullptr)
                setTabOrder(previous, editor);
            previous = editor;
        }
    }
}

const OfflineParameterDialog::Row* OfflineParameterDialog::findRow(std::string_view name) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.name == name; });
    return found == rows_.end() ? nullptr : &*found;
}

OfflineParameterDialog::Row* OfflineParameterDialog::findRow(std::string_view name) {
    return const_cast<Row*>(std::as_const(*this).findRow(name));
}

const OfflineParameterDialog::Row* OfflineParameterDialog::otherRangeEnd(const Row& row) const {
    if (row.definition == nullptr || !isRangeEnd(type_, row.name))
        return nullptr;
    const Row* other = findRow(row.name == type_.rangeLower ? type_.rangeUpper : type_.rangeLower);
    return other != nullptr && other->line != nullptr && other->definition != nullptr ? other
                                                                                      : nullptr;
}

OfflineParameterDialog::Row* OfflineParameterDialog::otherRangeEnd(const Row& row) {
    return const_cast<Row*>(std::as_const(*this).otherRangeEnd(row));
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
        showUnsavedMark(rows_.back());
        showValue(rows_.back(), parameter.value);
        orderTabs();
    }
    // Each end of the range was checked before the other one was shown.
    remarkRange();
    updateUnitLabels();
    // A new set says nothing about an earlier conversion.
    conversion_.reset();
    showConversionNote();
    alignCaptions(); // rows may have been added
}

void OfflineParameterDialog::showValue(Row& row, const std::string& value) {
    if (value != row.value)
        row.origin.reset();
    row.value = value;
    row.notConverted = false;
    if (row.line != nullptr) {
        row.line->setText(shownText(row));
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
    setMark(row, value.empty() ? QString() : invalidReason(row, value));
}

std::string OfflineParameterDialog::shownValue(const Row& row) const {
    if (row.list != nullptr)
        return row.list->currentData().toString().toStdString();
    // A read-only value is shown in words, never typed.
    return row.definition != nullptr ? numbers_.fromScreen(row.line->text()) : row.value;
}

QString OfflineParameterDialog::shownText(const Row& row) const {
    return row.definition != nullptr
               ? numbers_.toScreen(row.value)
               : ToQString(ShownUndefinedValue(type_.id, {row.name, row.value}, texts_));
}

bool OfflineParameterDialog::typedInto(const Row& row) const {
    return row.line != nullptr && row.definition != nullptr &&
           row.line->text() != numbers_.toScreen(row.value);
}

void OfflineParameterDialog::commit(Row& row, const std::string& value) {
    if (!editable_) {
        showValue(row, row.value);
        return;
    }
    settle(row, value);
    // An end of the range held back for the other end may be valid now, or no longer.
    if (Row* other = otherRangeEnd(row); other != nullptr) {
        if (typedInto(*other) && !other->notConverted)
            settle(*other, shownValue(*other));
        else if (!other->value.empty())
            setMark(*other, invalidReason(*other, other->value));
    }
}

void OfflineParameterDialog::settle(Row& row, const std::string& value) {
    if (row.line != nullptr)
        row.line->setText(numbers_.toScreen(value));
    row.notConverted = false;
    const QString reason = invalidReason(row, value);
    setMark(row, reason);
    if (!reason.isEmpty() || value == row.value)
        return;
    row.value = value;
    row.origin.reset();
    Q_EMIT parameterEdited(ToQString(row.name), ToQString(value));
}

QString OfflineParameterDialog::invalidReason(const Row& row, const std::string& value) const {
    if (row.definition == nullptr)
        return {};
    // The ends of the range have their limits in the unit the form shows.
    const std::string unit = shownUnit();
    if (!IsValidParameterValue(*row.definition, value, type_, unit)) {
        if (row.list != nullptr)
            return ToQString(texts_.message("InvalidChoice", {value}));
        const ParameterLimits limits = LimitsIn(*row.definition, type_, unit);
        return ToQString(texts_.message(
            "InvalidNumber", {numbers_.format(limits.minimum), numbers_.format(limits.maximum)}));
    }
    // The ends of the measuring range are checked against each other as the user sees them;
    // an other end that is empty or not valid itself says nothing about this one.
    const Row* other = otherRangeEnd(row);
    if (other == nullptr)
        return {};
    const std::string otherValue = shownValue(*other);
    double own = 0;
    double theirs = 0;
    if (!IsValidParameterValue(*other->definition, otherValue, type_, unit) ||
        !ParseParameterNumber(value, &own) || !ParseParameterNumber(otherValue, &theirs))
        return {};
    const bool ordered = row.name == type_.rangeLower ? own < theirs : theirs < own;
    return ordered ? QString() : ToQString(texts_.message("RangeOrder"));
}

QString OfflineParameterDialog::markReason(const Row& row, const std::string& value) const {
    const QString reason = invalidReason(row, value);
    return reason.isEmpty() && row.notConverted ? ToQString(texts_.message("EntryNotConverted"))
                                                : reason;
}

void OfflineParameterDialog::setMark(Row& row, const QString& reason) {
    const bool invalid = !reason.isEmpty();
    QWidget& editor = *editorOf(row);
    editor.setProperty(kInvalidProperty, invalid);
    editor.setToolTip(reason);
    editor.setStyleSheet(invalid ? QStringLiteral("border: 2px solid #c62828;") : QString());
    // As wide as the field with its unit (or a short sentence), and as high as the reason
    // needs there: the whole reason shows under the field, whatever the layout asks of it.
    const int editorWidth =
        editor.maximumWidth() < QWIDGETSIZE_MAX ? editor.maximumWidth() : editor.sizeHint().width();
    ShowWrapped(*row.reason, reason,
                std::max(editorWidth + (row.unit != nullptr ? row.unit->sizeHint().width() : 0),
                         kReasonCharacters * row.reason->fontMetrics().averageCharWidth()));
    row.reason->setVisible(invalid);
}

void OfflineParameterDialog::remarkRange() {
    for (Row& row : rows_) {
        if (row.line == nullptr || row.definition == nullptr || !isRangeEnd(type_, row.name))
            continue;
        // An empty field that was never typed into is missing, not wrong.
        const std::string shown = shownValue(row);
        if (shown.empty() && !typedInto(row))
            continue;
        setMark(row, markReason(row, shown));
    }
}

std::optional<OfflineParameterDialog::InvalidEntry> OfflineParameterDialog::commitShown() {
    if (!editable_)
        return std::nullopt;
    for (Row& row : rows_) {
        if (typedInto(row) && !row.notConverted)
            commit(row, shownValue(row));
    }
    for (const Row& row : rows_) {
        const QWidget& editor = *editorOf(row);
        if (editor.property(kInvalidProperty).toBool())
            return InvalidEntry{ToQString(texts_.name(row.name)), editor.toolTip()};
    }
    return std::nullopt;
}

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
        showValue(*found, found->value);
        remarkRange();
    } else {
        commit(*found, shownValue(*found));
    }
    return true;
}

void OfflineParameterDialog::updateUnitLabels() {
    // Types without a unit parameter have no unit labels (and may even have a read-only
    // parameter with an empty name, which is no unit row).
    const std::string unit = shownUnit();
    const QString unitText =
        unit.empty() ? QString() : ToQString(texts_.choice(type_.unitParameter, unit));
    for (const Row& row : rows_) {
        if (row.unit != nullptr)
            row.unit->setText(unitText);
    }
}

void OfflineParameterDialog::retranslate(const DtmTexts& texts) {
    // Numbers shown follow the new language; what was typed and not committed stays typed.
    std::vector<std::optional<std::string>> typed;
    for (const Row& row : rows_)
        typed.push_back(typedInto(row) ? std::optional(shownValue(row)) : std::nullopt);
    texts_ = texts;
    numbers_ = FormNumbers(texts.conventions());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        if (row.line == nullptr)
            continue;
        if (typed[i]) {
            row.line->setText(numbers_.toScreen(*typed[i]));
        } else {
            row.line->setText(shownText(row));
            row.line->setCursorPosition(0);
        }
    }
    applyTexts();
}

void OfflineParameterDialog::applyTexts() {
    caption_->setText(ToQString(texts_.name("OfflineDialog")));
    updateTitle();
    tagCaption_->setText(ToQString(texts_.name("DeviceTag")));
    typeCaption_->setText(ToQString(texts_.name("DeviceType")));
    typeName_->setText(ToQString(texts_.name(type_.id)));
    addressCaption_->setText(ToQString(texts_.name("Address")));
    addressValue_->setText(ToQString(ShownAddress(address_, connection_, texts_)));
    unknownTypeNote_->setText(
        ToQString(texts_.message("UnknownDeviceType", {texts_.name(type_.id)})));
    connectionCaption_->setText(ToQString(texts_.name("Connection")));
    connectionLine_->retranslate(texts_);

    range_.box->setTitle(ToQString(texts_.name(range_.box->objectName().toStdString())));
    output_.box->setTitle(ToQString(texts_.name(output_.box->objectName().toStdString())));
    damping_.box->setTitle(ToQString(texts_.name(damping_.box->objectName().toStdString())));
    other_.box->setTitle(ToQString(texts_.name("OtherParameters")));
    identity_->retranslate(texts_);
    showConversionNote();
    showCondition();

    for (Row& row : rows_) {
        showUnsavedMark(row);
        if (row.list != nullptr) {
            for (int i = 0; i < static_cast<int>(row.definition->choices.size()); ++i)
                row.list->setItemText(
                    i, ToQString(texts_.choice(row.name, row.definition->choices[i])));
        }
        // The reason of a mark in the new language.
        if (editorOf(row)->property(kInvalidProperty).toBool())
            setMark(row, markReason(row, shownValue(row)));
    }
    updateUnitLabels();
    alignCaptions();
}

void OfflineParameterDialog::setEditable(bool editable) {
    editable_ = editable;
    formArea_->setEnabled(editable);
}

void OfflineParameterDialog::setIdentity(const std::optional<DeviceIdentity>& identity) {
    identity_->setIdentity(identity);
}

void OfflineParameterDialog::setCondition(const std::optional<DeviceDiagnostics>& diagnostics) {
    condition_ = diagnostics;
    showCondition();
}

void OfflineParameterDialog::showCondition() {
    const std::string names =
        condition_ ? ConditionNames(texts_, *condition_, false) : std::string();
    conditionIcon_->setVisible(!names.empty());
    conditionNote_->setVisible(!names.empty());
    conditionNote_->setText(
        names.empty() ? QString() : ToQString(texts_.name("DiagnosticCondition") + "\n" + names));
    ShowAsFault(*conditionNote_, condition_ && ReportsFailure(*condition_));
}

void OfflineParameterDialog::setConnection(const QString& state, bool canConnect,
                                           bool writeProtected) {
    connectionLine_->showConnection(state, canConnect, writeProtected);
}

std::string OfflineParameterDialog::shownUnit() const {
    const Row* unitRow = findRow(type_.unitParameter);
    return unitRow == nullptr || unitRow->list == nullptr
               ? std::string()
               : unitRow->list->currentData().toString().toStdString();
}

bool OfflineParameterDialog::convertRange(const std::string& from, const std::string& to) {
    struct End {
        Row* row;
        std::string before;
        std::string converted;
        Row::Origin origin;
        bool typed; // shows an entry of the user's not yet taken (an invalid one, say)
    };
    std::vector<End> ends;
    for (const std::string_view name : {type_.rangeLower, type_.rangeUpper}) {
        Row* row = findRow(name);
        if (row == nullptr || row->line == nullptr || row->definition == nullptr ||
            row->value.empty())
            continue;
        // Converted from the value as it was written, so that back and forth changes nothing.
        const Row::Origin origin = row->origin.value_or(Row::Origin{row->value, from});
        std::string converted = origin.value;
        if (origin.unit != to) {
            double number = 0;
            const std::optional<double> value = ParseParameterNumber(origin.value, &number)
                                                    ? type_.convert(number, origin.unit, to)
                                                    : std::nullopt;
            if (!value)
                continue;
            converted = FormatConvertedValue(*value);
        }
        ends.push_back({row, row->value, converted, origin, typedInto(*row)});
    }
    // Both fields show their new values before either is checked against the other.
    for (const End& end : ends) {
        if (!end.typed)
            end.row->line->setText(numbers_.toScreen(end.converted));
    }
    for (const End& end : ends) {
        Row& row = *end.row;
        if (!end.typed) {
            settle(row, end.converted);
        } else if (end.converted != row.value) {
            // The set stays in one unit; what the user typed stays to be checked (see
            // notConverted), since it was meant in the old unit.
            row.value = end.converted;
            Q_EMIT parameterEdited(ToQString(row.name), ToQString(row.value));
        }
        row.origin = end.origin;
        row.notConverted = end.typed;
    }
    if (ends.size() != 2)
        return false;
    conversion_ = Conversion{ends[0].before,     ends[1].before,     from,
                             ends[0].row->value, ends[1].row->value, to};
    showConversionNote();
    return true;
}

void OfflineParameterDialog::showConversionNote() {
    conversionNote_->setVisible(conversion_.has_value());
    if (!conversion_) {
        conversionNote_->clear();
        return;
    }
    const std::string_view unitParameter = type_.unitParameter;
    const Conversion& c = *conversion_;
    conversionNote_->setText(ToQString(texts_.message(
        "RangeConverted",
        {numbers_.toScreen(c.lowerFrom).toStdString(), numbers_.toScreen(c.upperFrom).toStdString(),
         texts_.choice(unitParameter, c.unitFrom), numbers_.toScreen(c.lowerTo).toStdString(),
         numbers_.toScreen(c.upperTo).toStdString(), texts_.choice(unitParameter, c.unitTo)})));
}

void OfflineParameterDialog::setUnsaved(const std::vector<std::string>& notSaved,
                                        const std::vector<std::string>& notStored) {
    const auto names = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (Row& row : rows_) {
        row.notSaved = names(notSaved, row.name);
        row.notStored = names(notStored, row.name);
        showUnsavedMark(row);
    }
    updateTitle();
}

void OfflineParameterDialog::showUnsavedMark(Row& row) {
    const bool unsaved = row.notSaved || row.notStored;
    QFont font = row.caption->font();
    font.setBold(unsaved);
    row.caption->setFont(font);
    const QString name = ToQString(texts_.name(row.name));
    row.caption->setText(unsaved ? name + QLatin1String(kUnsavedMarker) : name);
    editorOf(row)->setAccessibleName(name);
    QStringList where;
    if (row.notSaved)
        where << ToQString(texts_.message("NotSavedInProject"));
    if (row.notStored)
        where << ToQString(texts_.message("NotStoredInDevice"));
    row.caption->setToolTip(where.join(QLatin1Char('\n')));
}

void OfflineParameterDialog::updateTitle() {
    const bool unsaved = std::any_of(rows_.begin(), rows_.end(),
                                     [](const Row& row) { return row.notSaved || row.notStored; });
    QString title = ToQString(texts_.title(tag_, "OfflineDialog"));
    if (unsaved)
        title += QLatin1String(kUnsavedMarker);
    setWindowTitle(title);
}

void OfflineParameterDialog::alignCaptions() {
    // Wide enough for every caption in bold with its marker, so that marking one moves no field.
    int widest = 0;
    for (const Row& row : rows_) {
        QFont bold = row.caption->font();
        bold.setBold(true);
        const QString marked = ToQString(texts_.name(row.name)) + QLatin1String(kUnsavedMarker);
        widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(marked) +
                                      2 * row.caption->margin() + 2);
    }
    for (const Row& row : rows_)
        row.caption->setMinimumWidth(widest);
}

} // namespace calden::pluginframe
