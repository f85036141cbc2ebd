#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "dtm/DeviceModel.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmMessage.h"
#include "dtm/FormNumbers.h"

namespace calden::pluginframe {

// The offline form of a device without its window: one row per parameter of the type (and one
// for each parameter of a set the type does not define, read-only), each with its value, what
// its editor shows, and whether and why that is marked invalid. The window shows the rows, tells
// the form what the user did and shows what the form then holds; the values the user changed
// are handed out as edits, in the order they were made (takeEdits).
//
// The ends of the measuring range are checked against each other as the user sees them and
// within their limits in the unit the form shows. Choosing another unit converts them, from the
// value as it was written (its origin), so that going back and forth gives the text exactly as
// it was. Numbers are shown and taken as the language writes them (FormNumbers).
//
// Rows refer to the form's own copy of the type: a form is neither copied nor moved.
class ParameterForm {
public:
    struct Row {
        std::string name;
        const ParameterDefinition* definition = nullptr; // null: shown read-only
        // As last shown or taken, as the project file writes it.
        std::string value;
        // What a number field shows, as the language writes it (defined numbers only).
        QString text;
        // What a list shows, the choice's id (enumerations only).
        std::string choice;
        // For an end of the range converted into another unit: the value as it was written and
        // its unit, so that converting back gives it exactly as written.
        struct Origin {
            std::string value;
            std::string unit;
            friend bool operator==(const Origin&, const Origin&) = default;
        };
        std::optional<Origin> origin;
        // An invalid entry left as typed when the unit changed: it is taken only when the user
        // confirms it.
        bool notConverted = false;
        // Why what the editor shows is not valid; nothing while it is not marked.
        std::optional<DtmMessage> mark;
        bool notSaved = false;  // not saved in the project file
        bool notStored = false; // not stored in the device

        bool isList() const {
            return definition != nullptr &&
                   definition->kind == ParameterDefinition::Kind::Enumeration;
        }
        bool isNumber() const { return definition != nullptr && !isList(); }
    };
    // The last conversion of the range, for the note under it.
    struct Conversion {
        std::string lowerFrom, upperFrom, unitFrom;
        std::string lowerTo, upperTo, unitTo;
        friend bool operator==(const Conversion&, const Conversion&) = default;
    };

    // A row for each parameter the type defines, all empty; numbers written as `language`
    // writes them (FormNumbers).
    ParameterForm(DeviceType type, const LanguageConventions& language);
    ParameterForm(const ParameterForm&) = delete;
    ParameterForm& operator=(const ParameterForm&) = delete;

    const DeviceType& type() const { return type_; }
    const std::deque<Row>& rows() const { return rows_; }
    const Row* find(std::string_view name) const;
    const FormNumbers& numbers() const { return numbers_; }
    // The unit the form shows (empty for types without a unit).
    std::string shownUnit() const;
    const std::optional<Conversion>& conversion() const { return conversion_; }
    // Whether the user typed into the row's field since it was last shown or taken.
    bool typedInto(const Row& row) const;
    // What the row's editor shows, as the project file would write it.
    std::string shownValue(const Row& row) const;
    // Whether any parameter is not saved or not stored.
    bool anyUnsaved() const;

    // Shows another set of the same device; a parameter the set does not name shows nothing.
    // Gives the names of the rows added for parameters the type does not define.
    std::vector<std::string> setParameters(const std::vector<DeviceParameter>& parameters);
    // Numbers are shown anew in `language`, typed ones included, and marks say why in it.
    void setLanguage(const LanguageConventions& language);
    // While not editable, every change the user tries is undone.
    void setEditable(bool editable);
    void setUnsaved(const std::vector<std::string>& notSaved,
                    const std::vector<std::string>& notStored);

    // What the editors show now, as they show it (a field's text, a list's choice id).
    void showText(std::string_view name, const QString& text);
    void showChoice(std::string_view name, const std::string& choice);
    // The user typed into a field: an entry left unconverted is answered for.
    void type(std::string_view name, const QString& text);
    // The field lost the focus: what was typed is taken, unless it waits to be confirmed.
    void leave(std::string_view name);
    // The user confirmed the field (Return): what it shows is taken.
    void confirm(std::string_view name);
    // The user dropped what was typed (Escape): the field shows its value again.
    void revert(std::string_view name);
    // The user chose from a list; true when that converted the range into a new unit.
    bool choose(std::string_view name, const std::string& choice);
    // Takes what every field shows that was typed into and does not wait to be confirmed, and
    // gives the first row marked invalid, if any.
    const Row* takeShown();

    // The values taken since last asked, in the order they were taken.
    std::vector<DeviceParameter> takeEdits();

private:
    Row* findRow(std::string_view name);
    const Row* otherRangeEnd(const Row& row) const;
    Row* otherRangeEnd(const Row& row);
    void showValue(Row& row, const std::string& value);
    void commit(Row& row, const std::string& value);
    void settle(Row& row, const std::string& value);
    // Why `value` is not valid for the row (nothing when it is), the other end of the measuring
    // range taken as shown.
    std::optional<DtmMessage> invalidReason(const Row& row, const std::string& value) const;
    // Why `value` is not valid, or that an entry left as typed when the unit changed waits to
    // be confirmed.
    std::optional<DtmMessage> markReason(const Row& row, const std::string& value) const;
    void remarkRange();
    bool convertRange(const std::string& from, const std::string& to);

    const DeviceType type_;
    FormNumbers numbers_;
    bool editable_ = true;
    std::optional<Conversion> conversion_;
    // A deque, so that rows added for unexpected parameters leave the others where they are.
    std::deque<Row> rows_;
    std::vector<DeviceParameter> edits_;
};

} // namespace calden::pluginframe
