/*
 * Builds a form with one editor per parameter and keeps it in step with a ParameterForm, which
 * holds the values and judges the entries. editors_[i] shows form_.rows()[i], so the two lists
 * have to grow together and in the same order. A user action runs one cycle: pullShown copies the
 * widgets into the form, a form call applies the action, showForm writes the outcome back, and
 * reportEdits emits the values taken. A new language or parameter set goes through the same
 * showRow and setMark as an edit.
 */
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

// Besides exposing the mark, the property is setMark's memory: it is read back to tell a field
// that has to be unmarked from one that was not marked at all.
const char* const kInvalidProperty = "invalid";

// Number fields hold about ten characters: wide enough for any value of a range, narrow
// enough to stay beside their unit on a wide window.
constexpr qsizetype kNumberFieldCharacters = 12;
// Values of parameters the type does not define are texts of any kind: they get more room.
constexpr qsizetype kTextFieldCharacters = 2 * kNumberFieldCharacters;

// Part of what alignCaptions measures, so a longer marker widens the caption column by itself.
const char* const kUnsavedMarker = " *";

// A reason under a field is broken into lines of about this many characters at least.
constexpr int kReasonCharacters = 28;

// Top alignment keeps a caption beside its editor when a reason under that editor makes the row
// taller. Fields stay at their size hint, so a wide window does not pull a unit away from its
// number.
QFormLayout* captionedForm(QWidget* owner) {
    auto* form = new QFormLayout(owner);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return form;
}

} // namespace

// `type` is moved into form_ by the initializer list, so the body has to ask form_.type() for it.
// The sections come first, then the rows that go into them, then texts and values, because
// applyTexts and setParameters walk rows and editors in parallel.
OfflineParameterDialog::OfflineParameterDialog(const ProjectDevice& device, DeviceType type,
                                               const DtmTexts& texts, QWidget* parent)
    : QWidget(parent), tag_(device.tag), form_(std::move(type), texts.conventions()),
      address_(device.address), connection_(device.connection), texts_(texts),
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
    const std::vector<ParameterDefinition>& definitions = form_.type().parameters;
    unknownTypeNote_->setObjectName(QStringLiteral("unknownTypeNote"));
    unknownTypeNote_->setWordWrap(true);
    unknownTypeNote_->setVisible(definitions.empty());
    layout->addWidget(unknownTypeNote_);

    // The groups in the order an engineer sets a transmitter up, the identity beside them.
    auto* groups = new QVBoxLayout(formArea_);
    groups->setContentsMargins(0, 0, 0, 0);
    // This sequence is the order on screen. orderTabs has the same list, and a new section has to
    // go into both or Tab will skip its fields.
    for (Section* section : {&range_, &output_, &damping_, &other_}) {
        section->box = new QGroupBox(formArea_);
        section->form = captionedForm(section->box);
        section->box->hide(); // until a parameter of its group is added
        groups->addWidget(section->box);
    }
    // The object names of these three boxes are also text ids: applyTexts reads them back to look
    // up the titles, so another name here means another title.
    range_.box->setObjectName(ToQString(GroupCaptionId(ParameterDefinition::Group::Range)));
    output_.box->setObjectName(ToQString(GroupCaptionId(ParameterDefinition::Group::Output)));
    damping_.box->setObjectName(ToQString(GroupCaptionId(ParameterDefinition::Group::Damping)));
    other_.box->setObjectName(QStringLiteral("OtherParameters"));
    conversionNote_->setObjectName(QStringLiteral("conversionNote"));
    conversionNote_->setParent(range_.box);
    conversionNote_->setWordWrap(true);
    conversionNote_->hide();
    // Goes in before the parameter rows, as addRow counts on the note being the last row. With the
    // note alone rowCount() is 1 and the first parameter is inserted at row 0; the next one goes
    // to row 1, and the note moves down to row 2.
    range_.form->addRow(conversionNote_);
    groups->addStretch();
    body_->first()->addWidget(formArea_);
    body_->second()->addWidget(identity_);
    body_->second()->addStretch();

    // One call per row, in row order: this is what makes the shared index of rows and editors
    // hold.
    for (const Row& row : form_.rows())
        addRow(row.name, row.definition);
    orderTabs();

    applyTexts();
    // The first values take the same path as a later set, so parameters the type does not define
    // get their rows here too.
    setParameters(device.parameters);
}

// The child widgets are deleted by the QWidget base destructor, after form_ and editors_ are gone.
// Disconnecting in this body, while the members still live, cuts the handlers that would reach
// into them.
OfflineParameterDialog::~OfflineParameterDialog() {
    // A window closing as it goes takes the focus from its field, which would then report the
    // end of its editing to a form already half gone.
    for (const Editors& editors : editors_)
        editorOf(editors)->disconnect(this);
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
    // Covers a group value outside the cases above. The switch has no default, so a compiler can
    // warn when an added enumerator is not handled.
    return other_;
}

// Appends one Editors entry and builds its widgets in three ways: a list for an enumeration, a
// wide read-only line for an undefined parameter, and otherwise a line of fixed width with its
// unit. The first two return early. The new entry takes the next index, so the call has to match
// the form's row at that index.
void OfflineParameterDialog::addRow(const std::string& name,
                                    const ParameterDefinition* definition) {
    Section& section = sectionFor(definition);
    section.box->show();
    QWidget* owner = section.box;
    Editors& row = editors_.emplace_back();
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
        // The choice's id goes into the item data and the text stays empty until applyTexts writes
        // the translation. Rows added after construction have no definition and so no list, which
        // is why they need no such second step.
        for (const std::string& choice : definition->choices)
            row.list->addItem(QString(), ToQString(choice));
        // `activated` comes from a user's choice and not from setCurrentIndex, so showRow can set
        // the list without running this handler again. The row is captured by reference, which a
        // deque growing at its end keeps valid; the name is captured by value because it outlives
        // the call.
        connect(row.list, &QComboBox::activated, this, [this, &row, name](int index) {
            pullShown();
            const bool converted =
                form_.choose(name, row.list->itemData(index).toString().toStdString());
            showForm(false);
            updateUnitLabels();
            if (converted)
                showConversionNote();
            reportEdits();
            // Told once the whole change is reported, so that it is the last word.
            if (converted)
                Q_EMIT rangeConverted(conversionNote_->text());
        });
        // What the device only reports is shown, never chosen.
        row.list->setEnabled(!definition->readOnly);
        editorLine->addWidget(row.list);
        editorLine->addStretch();
        // With the height of the editor, the vertically centred caption lines up with the editor
        // itself, also while a reason shows below it.
        row.caption->setFixedHeight(row.list->sizeHint().height());
        row.caption->setBuddy(row.list);
        return;
    }

    row.line = new QLineEdit(owner);
    row.line->setObjectName(ToQString(name));
    row.caption->setFixedHeight(row.line->sizeHint().height());
    row.caption->setBuddy(row.line);
    // An undefined parameter gets neither the event filter nor the editing handlers: its line
    // shows words rather than an entry, and there is nothing to commit.
    if (definition == nullptr) {
        row.line->setReadOnly(true);
        row.line->setMinimumWidth(row.line->fontMetrics().horizontalAdvance(
            QString(kTextFieldCharacters, QLatin1Char('x'))));
        editorLine->addWidget(row.line, 1);
        return;
    }
    // The fixed width also sets maximumWidth, from which setMark works out how wide the reason
    // below may be.
    row.line->setFixedWidth(row.line->fontMetrics().horizontalAdvance(
                                QString(kNumberFieldCharacters, QLatin1Char('0'))) +
                            row.line->textMargins().left() + row.line->textMargins().right() + 12);
    editorLine->addWidget(row.line);
    // Lets eventFilter see Return, Enter and Escape before the line does. Lists have no filter and
    // keep their own key handling.
    row.line->installEventFilter(this);
    // Qt emits this on Return, Enter or loss of focus, but eventFilter swallows the two keys, so
    // in effect it runs when the field is left. That is why it calls leave, while the keys call
    // confirm.
    connect(row.line, &QLineEdit::editingFinished, this, [this, name] {
        pullShown();
        form_.leave(name);
        showForm(false);
        reportEdits();
    });
    // Typing into an entry left unconverted is answering for it.
    connect(row.line, &QLineEdit::textEdited, this,
            [this, name](const QString& text) { form_.type(name, text); });
    row.line->setReadOnly(definition->readOnly);
    // This label is kept in the row because updateUnitLabels rewrites it when another unit is
    // chosen. A fixed unit does not change, so its label is not remembered. Without a unit
    // parameter the first case is skipped and a fixed unit, if there is one, is shown.
    if (definition->inMeasuringUnit && !form_.type().unitParameter.empty()) {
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

// Goes through the editors once per section and links each match to the one before it. Rows
// arriving as damping, lower end, upper end are thus visited as lower end, upper end, damping. The
// whole chain is laid anew, so after adding a row it is enough to call this again.
void OfflineParameterDialog::orderTabs() {
    QWidget* previous = nullptr;
    for (const Section* section : {&range_, &output_, &damping_, &other_}) {
        for (std::size_t i = 0; i < editors_.size(); ++i) {
            if (&sectionFor(form_.rows()[i].definition) != section)
                continue;
            QWidget* editor = editorOf(editors_[i]);
            if (previous != nullptr)
                setTabOrder(previous, editor);
            previous = editor;
        }
    }
}

// addRow sets exactly one of list and line, so the result is not null for a finished row.
QWidget* OfflineParameterDialog::editorOf(const Editors& editors) const {
    return editors.list != nullptr ? static_cast<QWidget*>(editors.list) : editors.line;
}

// Has to run before showForm in a handler: showForm writes back what the form holds, and an entry
// the form was not told of would be overwritten. Read-only undefined values are left out, since
// their line shows a wording and not the stored value.
void OfflineParameterDialog::pullShown() {
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        const Row& row = form_.rows()[i];
        const Editors& editors = editors_[i];
        // The id is read from the item data, so the language does not matter. A list without a
        // selection yields an empty id, which showRow turns back into no selection.
        if (editors.list != nullptr)
            form_.showChoice(row.name, editors.list->currentData().toString().toStdString());
        else if (row.isNumber())
            form_.showText(row.name, editors.line->text());
    }
}

void OfflineParameterDialog::showForm(bool afresh) {
    for (std::size_t i = 0; i < editors_.size(); ++i)
        showRow(form_.rows()[i], editors_[i], afresh);
}

void OfflineParameterDialog::reportEdits() {
    for (const DeviceParameter& edit : form_.takeEdits())
        Q_EMIT parameterEdited(ToQString(edit.name), ToQString(edit.value));
}

void OfflineParameterDialog::showRow(const Row& row, Editors& editors, bool afresh) {
    if (editors.line != nullptr) {
        // A read-only value is shown in words, as the language writes them.
        const QString text =
            row.isNumber()
                ? row.text
                : ToQString(ShownUndefinedValue(form_.type(), {row.name, row.value}, texts_));
        // setText moves the cursor to the end and drops selection and undo history, so a text that
        // is already right is left alone unless the value is shown afresh.
        if (afresh || editors.line->text() != text)
            editors.line->setText(text);
        // A value longer than the field then shows its beginning.
        if (afresh)
            editors.line->setCursorPosition(0);
    } else {
        // A value that is no choice gets an entry of its own, so that it is shown as it is.
        const int choices = static_cast<int>(row.definition->choices.size());
        // Removes the extra entry an earlier value may have left. With three choices at 0 to 2, an
        // unknown value sits at 3 and is taken out here before the new one is looked up. Removing
        // the current item changes the selection, so pullShown has to have read the list before.
        while (editors.list->count() > choices)
            editors.list->removeItem(choices);
        int index = editors.list->findData(ToQString(row.choice));
        // An empty value gets no entry: the index stays at -1 and the list shows nothing selected.
        if (index < 0 && !row.choice.empty()) {
            editors.list->addItem(ToQString(row.choice), ToQString(row.choice));
            index = choices;
        }
        editors.list->setCurrentIndex(index);
    }
    setMark(editors, row.mark ? ToQString(texts_.message(*row.mark)) : QString());
}

void OfflineParameterDialog::setParameters(const std::vector<DeviceParameter>& parameters) {
    pullShown();
    // The form returns the names it has no editor for yet and must already hold their rows, in
    // this order. With six editors and two new names, the first addRow makes seven, and the index
    // below is 6, the first new row.
    for (const std::string& name : form_.setParameters(parameters)) {
        addRow(name, nullptr);
        // applyTexts does not run here, so this call is what gives the new row its caption text
        // and accessible name.
        showUnsavedMark(form_.rows()[editors_.size() - 1], editors_.back());
        orderTabs();
    }
    showForm(true);
    updateUnitLabels();
    showConversionNote();
    alignCaptions(); // rows may have been added
}

// An empty reason takes the mark away. A field that is marked and stays marked runs through the
// whole method again, so its tooltip and label follow a new reason or a new language.
void OfflineParameterDialog::setMark(Editors& editors, const QString& reason) {
    const bool invalid = !reason.isEmpty();
    QWidget& editor = *editorOf(editors);
    // A field that stays unmarked keeps its look as it is.
    if (!invalid && !editor.property(kInvalidProperty).toBool())
        return;
    editor.setProperty(kInvalidProperty, invalid);
    editor.setToolTip(reason);
    editor.setStyleSheet(invalid ? QStringLiteral("border: 2px solid #c62828;") : QString());
    // As wide as the field with its unit (or a short sentence), and as high as the reason
    // needs there: the whole reason shows under the field, whatever the layout asks of it.
    const int editorWidth =
        editor.maximumWidth() < QWIDGETSIZE_MAX ? editor.maximumWidth() : editor.sizeHint().width();
    // With a field of 100 pixels, a unit of 30 and an average character of 6, the reason gets
    // max(130, 28 * 6) = 168 pixels.
    ShowWrapped(
        *editors.reason, reason,
        std::max(editorWidth + (editors.unit != nullptr ? editors.unit->sizeHint().width() : 0),
                 kReasonCharacters * editors.reason->fontMetrics().averageCharWidth()));
    editors.reason->setVisible(invalid);
}

std::optional<OfflineParameterDialog::InvalidEntry> OfflineParameterDialog::commitShown() {
    // A locked form takes and reports nothing, and its result is the same as for a form without
    // invalid entries.
    if (!editable_)
        return std::nullopt;
    pullShown();
    // Valid values are taken and reported even when another field is invalid. A row returned here
    // has to carry a mark, as its message is read below without a check.
    const Row* invalid = form_.takeShown();
    showForm(false);
    // Texts are copied out before the edits are reported, because a slot may change the form and
    // with it the row that `invalid` points to.
    std::optional<InvalidEntry> entry;
    if (invalid != nullptr)
        entry = InvalidEntry{ToQString(texts_.name(invalid->name)),
                             ToQString(texts_.message(*invalid->mark))};
    reportEdits();
    return entry;
}

// Commits or reverts a number field by key. Anything that is not one of the three keys on a known
// line goes on to QWidget, so ordinary typing is untouched.
bool OfflineParameterDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto found = std::find_if(editors_.begin(), editors_.end(), [&](const Editors& editors) {
        return editors.line == watched;
    });
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (found == editors_.end() ||
        (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape))
        return QWidget::eventFilter(watched, event);
    // The keys belong to the form: taken here, they never reach a window around it.
    event->accept();
    // The position in editors_ is the index of the form's row.
    const Row& row = form_.rows()[static_cast<std::size_t>(found - editors_.begin())];
    pullShown();
    if (key == Qt::Key_Escape) {
        form_.revert(row.name);
        // Shown afresh first, so the reverted field is rewritten with its cursor at the start even
        // if the text is equal. showForm then refreshes the other fields, whose marks can depend
        // on this one, as with the two ends of the range.
        showRow(row, *found, true);
        showForm(false);
    } else {
        form_.confirm(row.name);
        showForm(false);
    }
    reportEdits();
    // Stops the line from getting the key, so Return does not also lead to editingFinished and a
    // second commit.
    return true;
}

// The type has a single unit parameter, so one text serves all remembered labels. An empty unit
// clears them.
void OfflineParameterDialog::updateUnitLabels() {
    // Types without a unit parameter have no unit labels (and may even have a read-only
    // parameter with an empty name, which is no unit row).
    const std::string unit = form_.shownUnit();
    const QString unitText =
        unit.empty() ? QString() : ToQString(texts_.choice(form_.type().unitParameter, unit));
    for (const Editors& editors : editors_) {
        if (editors.unit != nullptr)
            editors.unit->setText(unitText);
    }
}

void OfflineParameterDialog::retranslate(const DtmTexts& texts) {
    // Numbers shown follow the new language; what was typed and not committed stays typed.
    pullShown();
    // Collected before setLanguage, while the shown texts still match the number conventions the
    // form uses.
    std::vector<bool> typed;
    for (const Row& row : form_.rows())
        typed.push_back(form_.typedInto(row));
    texts_ = texts;
    form_.setLanguage(texts.conventions());
    // Fields not typed into are rewritten in full; typed ones skip the forced rewrite, so their
    // cursor stays where it is as long as the form keeps their text.
    for (std::size_t i = 0; i < editors_.size(); ++i)
        showRow(form_.rows()[i], editors_[i], !typed[i]);
    applyTexts();
}

// Writes captions, notes, choice names and reasons, but not the values in the lines: retranslate
// shows those with showRow beforehand. Needs one editor per row and the new language already in
// texts_.
void OfflineParameterDialog::applyTexts() {
    caption_->setText(ToQString(texts_.name("OfflineDialog")));
    updateTitle();
    tagCaption_->setText(ToQString(texts_.name("DeviceTag")));
    typeCaption_->setText(ToQString(texts_.name("DeviceType")));
    typeName_->setText(ToQString(texts_.name(form_.type().id)));
    addressCaption_->setText(ToQString(texts_.name("Address")));
    addressValue_->setText(ToQString(ShownAddress(address_, connection_, texts_)));
    unknownTypeNote_->setText(
        ToQString(texts_.message("UnknownDeviceType", {texts_.name(form_.type().id)})));
    connectionCaption_->setText(ToQString(texts_.name("Connection")));
    connectionLine_->retranslate(texts_);

    range_.box->setTitle(ToQString(texts_.name(range_.box->objectName().toStdString())));
    output_.box->setTitle(ToQString(texts_.name(output_.box->objectName().toStdString())));
    damping_.box->setTitle(ToQString(texts_.name(damping_.box->objectName().toStdString())));
    other_.box->setTitle(ToQString(texts_.name("OtherParameters")));
    identity_->retranslate(texts_);
    showConversionNote();
    showCondition();

    for (std::size_t i = 0; i < editors_.size(); ++i) {
        const Row& row = form_.rows()[i];
        Editors& editors = editors_[i];
        showUnsavedMark(row, editors);
        if (editors.list != nullptr) {
            // Bounded by the defined choices and not by the list's count, so an extra entry for an
            // unknown value at the end keeps its raw text.
            for (int choice = 0; choice < static_cast<int>(row.definition->choices.size());
                 ++choice)
                editors.list->setItemText(
                    choice, ToQString(texts_.choice(row.name, row.definition->choices[choice])));
        }
        // The reason of a mark in the new language.
        setMark(editors, row.mark ? ToQString(texts_.message(*row.mark)) : QString());
    }
    updateUnitLabels();
    alignCaptions();
}

// The form is locked before the widgets, because disabling the field with the focus can end its
// editing and run its handler. Header, connection line and identity lie outside formArea_ and stay
// usable. Lists disabled as read-only stay disabled when the area is enabled again, as Qt keeps a
// child's own setting.
void OfflineParameterDialog::setEditable(bool editable) {
    editable_ = editable;
    form_.setEditable(editable);
    formArea_->setEnabled(editable);
}

void OfflineParameterDialog::setIdentity(const std::optional<DeviceIdentity>& identity) {
    identity_->setIdentity(identity);
}

// The diagnostics are kept, so that applyTexts can name the conditions again in another language.
void OfflineParameterDialog::setCondition(const std::optional<DeviceDiagnostics>& diagnostics) {
    condition_ = diagnostics;
    showCondition();
}

void OfflineParameterDialog::showCondition() {
    const std::string names =
        condition_ ? ConditionNames(texts_, *condition_, false) : std::string();
    // Missing diagnostics and diagnostics that name no condition both give an empty string and
    // hide the note.
    conditionIcon_->setVisible(!names.empty());
    conditionNote_->setVisible(!names.empty());
    conditionNote_->setText(
        names.empty() ? QString() : ToQString(texts_.name("DiagnosticCondition") + "\n" + names));
    // Called also when nothing is shown, so the look of an earlier failure does not stay on the
    // label.
    ShowAsFault(*conditionNote_, condition_ && ReportsFailure(*condition_));
}

void OfflineParameterDialog::setConnection(const QString& state, bool canConnect,
                                           bool writeProtected) {
    connectionLine_->showConnection(state, canConnect, writeProtected);
}

// Rewritten from the stored conversion, since both its numbers and its unit names depend on the
// language. The list's handler in addRow sends this label's text with rangeConverted, so it has to
// call this first.
void OfflineParameterDialog::showConversionNote() {
    const std::optional<ParameterForm::Conversion>& conversion = form_.conversion();
    conversionNote_->setVisible(conversion.has_value());
    if (!conversion) {
        conversionNote_->clear();
        return;
    }
    const std::string_view unitParameter = form_.type().unitParameter;
    const FormNumbers& numbers = form_.numbers();
    const ParameterForm::Conversion& c = *conversion;
    // The text gets the old range and unit, then the new ones: for 0 to 10 bar turned into kPa
    // that is 0, 10, bar, 0, 1000, kPa.
    conversionNote_->setText(ToQString(texts_.message(
        "RangeConverted",
        {numbers.toScreen(c.lowerFrom).toStdString(), numbers.toScreen(c.upperFrom).toStdString(),
         texts_.choice(unitParameter, c.unitFrom), numbers.toScreen(c.lowerTo).toStdString(),
         numbers.toScreen(c.upperTo).toStdString(), texts_.choice(unitParameter, c.unitTo)})));
}

// Touches captions and title but no value. The captions need no new alignment, as alignCaptions
// has already left room for the bold face and the marker.
void OfflineParameterDialog::setUnsaved(const std::vector<std::string>& notSaved,
                                        const std::vector<std::string>& notStored) {
    form_.setUnsaved(notSaved, notStored);
    for (std::size_t i = 0; i < editors_.size(); ++i)
        showUnsavedMark(form_.rows()[i], editors_[i]);
    updateTitle();
}

void OfflineParameterDialog::showUnsavedMark(const Row& row, Editors& editors) {
    const bool unsaved = row.notSaved || row.notStored;
    QFont font = editors.caption->font();
    font.setBold(unsaved);
    editors.caption->setFont(font);
    const QString name = ToQString(texts_.name(row.name));
    editors.caption->setText(unsaved ? name + QLatin1String(kUnsavedMarker) : name);
    editorOf(editors)->setAccessibleName(name);
    // Up to two lines, one for each place the value is missing from. For a saved and stored value
    // the joined text is empty, which clears an earlier tooltip.
    QStringList where;
    if (row.notSaved)
        where << ToQString(texts_.message("NotSavedInProject"));
    if (row.notStored)
        where << ToQString(texts_.message("NotStoredInDevice"));
    editors.caption->setToolTip(where.join(QLatin1Char('\n')));
}

// Composed from the tag each time, so repeated calls do not add a second marker.
void OfflineParameterDialog::updateTitle() {
    QString title = ToQString(texts_.title(tag_, "OfflineDialog"));
    if (form_.anyUnsaved())
        title += QLatin1String(kUnsavedMarker);
    setWindowTitle(title);
}

// Measures names from texts_ instead of the captions' present text, so the result is the same
// whether or not a row is marked. The width starts from 0 on each call and can shrink again with a
// language of shorter names. Has to run after rows are added or texts change.
void OfflineParameterDialog::alignCaptions() {
    // Wide enough for every caption in bold with its marker, so that marking one moves no field.
    int widest = 0;
    for (std::size_t i = 0; i < editors_.size(); ++i) {
        const QLabel& caption = *editors_[i].caption;
        QFont bold = caption.font();
        bold.setBold(true);
        const QString marked =
            ToQString(texts_.name(form_.rows()[i].name)) + QLatin1String(kUnsavedMarker);
        widest = std::max(widest,
                          QFontMetrics(bold).horizontalAdvance(marked) + 2 * caption.margin() + 2);
    }
    for (const Editors& editors : editors_)
        editors.caption->setMinimumWidth(widest);
}

} // namespace calden::pluginframe
