#include "dtm/ParameterForm.h"

#include <algorithm>
#include <utility>

#include "dtm/EngineeringUnits.h"

namespace calden::pluginframe {

namespace {

// The ends of the measuring range (the type names their parameters) are given in the unit the
// unit parameter holds.
bool isRangeEnd(const DeviceType& type, std::string_view name) {
    return name == type.rangeLower || name == type.rangeUpper;
}

bool names(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

ParameterForm::ParameterForm(DeviceType type, const LanguageConventions& language)
    : type_(std::move(type)), numbers_(language) {
    for (const ParameterDefinition& definition : type_.parameters) {
        Row& row = rows_.emplace_back();
        row.name = definition.name;
        row.definition = &definition;
    }
}

const ParameterForm::Row* ParameterForm::find(std::string_view name) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.name == name; });
    return found == rows_.end() ? nullptr : &*found;
}

ParameterForm::Row* ParameterForm::findRow(std::string_view name) {
    return const_cast<Row*>(std::as_const(*this).find(name));
}

const ParameterForm::Row* ParameterForm::otherRangeEnd(const Row& row) const {
    if (row.definition == nullptr || !isRangeEnd(type_, row.name))
        return nullptr;
    const Row* other = find(row.name == type_.rangeLower ? type_.rangeUpper : type_.rangeLower);
    return other != nullptr && other->isNumber() ? other : nullptr;
}

ParameterForm::Row* ParameterForm::otherRangeEnd(const Row& row) {
    return const_cast<Row*>(std::as_const(*this).otherRangeEnd(row));
}

std::string ParameterForm::shownUnit() const {
    const Row* unitRow = find(type_.unitParameter);
    return unitRow == nullptr || !unitRow->isList() ? std::string() : unitRow->choice;
}

bool ParameterForm::typedInto(const Row& row) const {
    return row.isNumber() && row.text != numbers_.toScreen(row.value);
}

std::string ParameterForm::shownValue(const Row& row) const {
    if (row.isList())
        return row.choice;
    // A read-only value is shown in words, never typed.
    return row.isNumber() ? numbers_.fromScreen(row.text) : row.value;
}

bool ParameterForm::anyUnsaved() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const Row& row) { return row.notSaved || row.notStored; });
}

std::vector<std::string>
ParameterForm::setParameters(const std::vector<DeviceParameter>& parameters) {
    for (Row& row : rows_) {
        const auto given = std::find_if(
            parameters.begin(), parameters.end(),
            [&](const DeviceParameter& parameter) { return parameter.name == row.name; });
        showValue(row, given == parameters.end() ? std::string() : given->value);
    }
    std::vector<std::string> added;
    for (const DeviceParameter& parameter : parameters) {
        if (find(parameter.name) != nullptr)
            continue;
        Row& row = rows_.emplace_back();
        row.name = parameter.name;
        showValue(row, parameter.value);
        added.push_back(parameter.name);
    }
    // Each end of the range was checked before the other one was shown.
    remarkRange();
    // A new set says nothing about an earlier conversion.
    conversion_.reset();
    return added;
}

void ParameterForm::setLanguage(const LanguageConventions& language) {
    // What was typed and not taken stays typed, written as the new language writes it.
    std::vector<std::optional<std::string>> typed;
    for (const Row& row : rows_)
        typed.push_back(typedInto(row) ? std::optional(shownValue(row)) : std::nullopt);
    numbers_ = FormNumbers(language);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        if (row.isNumber())
            row.text = numbers_.toScreen(typed[i].value_or(row.value));
    }
    // The reason of a mark in the new language.
    for (Row& row : rows_) {
        if (row.mark)
            row.mark = markReason(row, shownValue(row));
    }
}

void ParameterForm::setEditable(bool editable) {
    editable_ = editable;
}

void ParameterForm::setUnsaved(const std::vector<std::string>& notSaved,
                               const std::vector<std::string>& notStored) {
    for (Row& row : rows_) {
        row.notSaved = names(notSaved, row.name);
        row.notStored = names(notStored, row.name);
    }
}

void ParameterForm::showText(std::string_view name, const QString& text) {
    if (Row* row = findRow(name); row != nullptr && row->isNumber())
        row->text = text;
}

void ParameterForm::showChoice(std::string_view name, const std::string& choice) {
    if (Row* row = findRow(name); row != nullptr && row->isList())
        row->choice = choice;
}

void ParameterForm::type(std::string_view name, const QString& text) {
    if (Row* row = findRow(name); row != nullptr && row->isNumber()) {
        row->text = text;
        row->notConverted = false;
    }
}

void ParameterForm::leave(std::string_view name) {
    if (Row* row = findRow(name); row != nullptr && typedInto(*row) && !row->notConverted)
        commit(*row, shownValue(*row));
}

void ParameterForm::confirm(std::string_view name) {
    if (Row* row = findRow(name); row != nullptr && row->isNumber())
        commit(*row, shownValue(*row));
}

void ParameterForm::revert(std::string_view name) {
    if (Row* row = findRow(name); row != nullptr && row->isNumber()) {
        showValue(*row, row->value);
        remarkRange();
    }
}

bool ParameterForm::choose(std::string_view name, const std::string& choice) {
    Row* row = findRow(name);
    if (row == nullptr || !row->isList())
        return false;
    row->choice = choice;
    const bool unitChosen = row->name == type_.unitParameter;
    const bool converted =
        unitChosen && editable_ && choice != row->value && convertRange(row->value, choice);
    commit(*row, choice);
    if (unitChosen)
        remarkRange();
    return converted;
}

const ParameterForm::Row* ParameterForm::takeShown() {
    if (!editable_)
        return nullptr;
    for (Row& row : rows_) {
        if (typedInto(row) && !row.notConverted)
            commit(row, shownValue(row));
    }
    const auto marked =
        std::find_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.mark; });
    return marked == rows_.end() ? nullptr : &*marked;
}

std::vector<DeviceParameter> ParameterForm::takeEdits() {
    return std::exchange(edits_, {});
}

void ParameterForm::showValue(Row& row, const std::string& value) {
    if (value != row.value)
        row.origin.reset();
    row.value = value;
    row.notConverted = false;
    if (row.isNumber())
        row.text = numbers_.toScreen(value);
    else if (row.isList())
        row.choice = value;
    // A parameter the set does not name is missing, not wrong.
    row.mark = value.empty() ? std::nullopt : invalidReason(row, value);
}

void ParameterForm::commit(Row& row, const std::string& value) {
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
            other->mark = invalidReason(*other, other->value);
    }
}

void ParameterForm::settle(Row& row, const std::string& value) {
    if (row.isNumber())
        row.text = numbers_.toScreen(value);
    row.notConverted = false;
    row.mark = invalidReason(row, value);
    if (row.mark || value == row.value)
        return;
    row.value = value;
    row.origin.reset();
    edits_.push_back({row.name, value});
}

std::optional<DtmMessage> ParameterForm::invalidReason(const Row& row,
                                                       const std::string& value) const {
    if (row.definition == nullptr)
        return std::nullopt;
    // The ends of the range have their limits in the unit the form shows.
    const std::string unit = shownUnit();
    if (!IsValidParameterValue(*row.definition, value, type_, unit)) {
        if (row.isList())
            return DtmMessage("InvalidChoice", {value});
        const ParameterLimits limits = LimitsIn(*row.definition, type_, unit);
        return DtmMessage("InvalidNumber",
                          {numbers_.format(limits.minimum), numbers_.format(limits.maximum)});
    }
    // The ends of the measuring range are checked against each other as the user sees them;
    // an other end that is empty or not valid itself says nothing about this one.
    const Row* other = otherRangeEnd(row);
    if (other == nullptr)
        return std::nullopt;
    const std::string otherValue = shownValue(*other);
    double own = 0;
    double theirs = 0;
    if (!IsValidParameterValue(*other->definition, otherValue, type_, unit) ||
        !ParseParameterNumber(value, &own) || !ParseParameterNumber(otherValue, &theirs))
        return std::nullopt;
    const bool ordered = row.name == type_.rangeLower ? own < theirs : theirs < own;
    return ordered ? std::nullopt : std::optional(DtmMessage("RangeOrder"));
}

std::optional<DtmMessage> ParameterForm::markReason(const Row& row,
                                                    const std::string& value) const {
    std::optional<DtmMessage> reason = invalidReason(row, value);
    if (!reason && row.notConverted)
        reason = DtmMessage("EntryNotConverted");
    return reason;
}

void ParameterForm::remarkRange() {
    for (Row& row : rows_) {
        if (!row.isNumber() || !isRangeEnd(type_, row.name))
            continue;
        // An empty field that was never typed into is missing, not wrong.
        const std::string shown = shownValue(row);
        if (shown.empty() && !typedInto(row))
            continue;
        row.mark = markReason(row, shown);
    }
}

bool ParameterForm::convertRange(const std::string& from, const std::string& to) {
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
        if (row == nullptr || !row->isNumber() || row->value.empty())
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
            end.row->text = numbers_.toScreen(end.converted);
    }
    for (const End& end : ends) {
        Row& row = *end.row;
        if (!end.typed) {
            settle(row, end.converted);
        } else if (end.converted != row.value) {
            // The set stays in one unit; what the user typed stays to be checked (see
            // notConverted), since it was meant in the old unit.
            row.value = end.converted;
            edits_.push_back({row.name, row.value});
        }
        row.origin = end.origin;
        row.notConverted = end.typed;
    }
    if (ends.size() != 2)
        return false;
    conversion_ = Conversion{ends[0].before,     ends[1].before,     from,
                             ends[0].row->value, ends[1].row->value, to};
    return true;
}

} // namespace calden::pluginframe
