/*
 * Looks for the first contradiction in a Modbus device description and returns it as a Refusal: a
 * source line, a reason id and the values for its message. An empty result means that none of the
 * checks objected. FindContradiction runs the checks of each kind of value first and compares
 * registers between values last. Parameters carry their own line, while the lines of the other
 * elements come from SourceLines, whose lists run parallel to the description's; where such a list
 * is too short, the line is 0, or the parameter's own for a choice.
 */
#include "modbus/DescriptionChecks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "device/DiagnosticConditions.h"
#include "modbus/RawLimits.h"
#include "platform/DecimalText.h"

namespace calden::modbus {

namespace {

// The names appear as values in refusals. There is no default case, so a compiler that warns about
// unhandled enumerators points here when a type is added.
constexpr std::string_view typeName(DataType type) {
    switch (type) {
    case DataType::Int16:
        return "int16";
    case DataType::UInt16:
        return "uint16";
    case DataType::Int32:
        return "int32";
    case DataType::UInt32:
        return "uint32";
    case DataType::Float32:
        return "float32";
    case DataType::String:
        return "string";
    }
    return "";
}

// A default is sent to the registers as it stands, so it is written as a register takes it.
bool parseDefault(std::string_view text, double* value) {
    // `value` is written only on success; on failure the caller's number is untouched.
    const std::optional<double> parsed = ParseDecimalText(text);
    if (parsed)
        *value = *parsed;
    return parsed.has_value();
}

// Whether a number in the set's terms is held by the registers: its raw value, rounded as it
// is written, within the type's limits.
bool fitsType(double value, const RegisterValue& registers) {
    // Undoes the scaling: with offset 10 and scale 0.1, the value 35 has the raw value (35 - 10) /
    // 0.1 = 250. The scale must not be 0, which checkRegisters refuses before this is called.
    const RawLimits limits = RawLimitsOf(registers.type);
    const double raw = (value - registers.offset) / registers.scale;
    // No rounding for floats. The small relative margin lets a limit pass that lies at the very
    // edge of the type and was shifted slightly by the division.
    if (registers.type == DataType::Float32)
        return std::abs(raw) <= limits.maximum * (1 + 1e-9);
    // Rounding comes before the comparison, so division noise such as 249.9999999 counts as 250.
    // If the maximum is 65535, a raw value of 65535.4 still passes, while 65535.5 rounds to 65536
    // and fails.
    const double rounded = std::round(raw);
    return rounded >= limits.minimum && rounded <= limits.maximum;
}

// A choice's raw value is already in register terms, so neither scale nor offset is applied.
bool rawFitsType(std::int64_t raw, DataType type) {
    const auto value = static_cast<double>(raw);
    // Beyond this limit a float32 no longer holds every integer: 16777217 would be stored as
    // 16777216, and two different choices could become the same register content.
    if (type == DataType::Float32)
        return std::abs(value) <= kFloat32ExactIntegers;
    const RawLimits limits = RawLimitsOf(type);
    // A string type holds no raw number, so a string parameter with choices is refused at its
    // first choice.
    return type != DataType::String && value >= limits.minimum && value <= limits.maximum;
}

// Checks of one value's registers that every kind of value shares.
std::optional<Refusal> checkRegisters(const std::string& id, const RegisterValue& value,
                                      long line) {
    // Must be positive before anything is computed from it: checkDefault converts the length to an
    // unsigned size, and a negative one would become huge.
    if (value.type == DataType::String && value.stringLength <= 0)
        return Refusal{line, reason::kStringWithoutLength, {id}, {}};
    // fitsType divides by the scale.
    if (value.scale == 0)
        return Refusal{line, reason::kScaleZero, {id}, {}};
    const int count = value.registerCount();
    // The sum is one past the last register, so 65536 is still allowed. Two registers at 65534
    // give 65536 and pass; at 65535 they give 65537 and are refused.
    if (value.address + count > 65536)
        return Refusal{line,
                       reason::kPastLastAddress,
                       {id, std::to_string(count), std::to_string(value.address)},
                       {}};
    return std::nullopt;
}

// Checks each choice against the type and against the choices before it, so of two equal ones the
// later is reported. Without choices there is nothing to refuse.
std::optional<Refusal> checkChoices(const ParameterDescription& parameter,
                                    const std::vector<long>& lines) {
    // The views point into the parameter's own ids, which outlive this set.
    std::set<std::string_view> ids;
    std::set<std::int64_t> raws;
    for (std::size_t i = 0; i < parameter.choices.size(); ++i) {
        const Choice& choice = parameter.choices[i];
        const long line = i < lines.size() ? lines[i] : parameter.line;
        if (!rawFitsType(choice.raw, parameter.value.type))
            return Refusal{line,
                           reason::kRawBeyondType,
                           {parameter.id, std::to_string(choice.raw), choice.id,
                            std::string(typeName(parameter.value.type))},
                           {}};
        if (!ids.insert(choice.id).second)
            return Refusal{line, reason::kDuplicateChoice, {parameter.id, choice.id}, {}};
        // With each raw value used once, a number in the register stands for one choice at most.
        if (!raws.insert(choice.raw).second)
            return Refusal{
                line, reason::kDuplicateRaw, {parameter.id, std::to_string(choice.raw)}, {}};
        if (choice.factor && *choice.factor == 0)
            return Refusal{line, reason::kFactorZero, {parameter.id, choice.id}, {}};
        // Units convert within one base: a unit without a factor would have none to go to.
        if (choice.factor.has_value() != parameter.choices.front().factor.has_value())
            return Refusal{line, reason::kFactorsPartly, {parameter.id}, {}};
    }
    return std::nullopt;
}

// Expects registers, choices and range to have passed their checks already. An empty default means
// that none is given. What is compared depends on the kind: the id for choices, the length for
// strings and the range for numbers.
std::optional<Refusal> checkDefault(const ParameterDescription& parameter) {
    const std::string& text = parameter.defaultValue;
    const long line = parameter.line;
    if (text.empty())
        return std::nullopt;
    if (!parameter.choices.empty()) {
        // The default names a choice by its id; its raw number would not be recognised.
        const bool known = std::any_of(parameter.choices.begin(), parameter.choices.end(),
                                       [&](const Choice& choice) { return choice.id == text; });
        if (!known)
            return Refusal{line, reason::kDefaultNotAChoice, {parameter.id, text}, {}};
        return std::nullopt;
    }
    if (parameter.value.type == DataType::String) {
        // Each register holds two characters, so a length of 8 allows 16. The comparison counts
        // bytes of the text, and a character outside ASCII takes more than one of them in UTF-8.
        const auto characters = static_cast<std::size_t>(parameter.value.stringLength) * 2;
        if (text.size() > characters)
            return Refusal{
                line, reason::kDefaultTooLong, {parameter.id, std::to_string(characters)}, {}};
        return std::nullopt;
    }
    double value = 0;
    if (!parseDefault(text, &value))
        return Refusal{line, reason::kDefaultNotANumber, {parameter.id, text}, {}};
    // Both ends belong to the range. No further check against the type is needed, because the
    // range itself has already been found to fit it.
    if (value < parameter.minimum || value > parameter.maximum)
        return Refusal{
            line,
            reason::kDefaultOutOfRange,
            {parameter.id, text, FormatNumber(parameter.minimum), FormatNumber(parameter.maximum)},
            {}};
    return std::nullopt;
}

// The order matters: the registers come first because the range check divides by the scale, and
// the default comes last because it relies on sound choices and a sound range.
std::optional<Refusal> checkParameter(const ParameterDescription& parameter,
                                      const std::vector<long>& choiceLines) {
    const long line = parameter.line;
    if (auto refused = checkRegisters(parameter.id, parameter.value, line))
        return refused;
    if (!parameter.unit.empty() && !parameter.unitParameter.empty())
        return Refusal{line, reason::kUnitTwice, {parameter.id}, {}};
    if (auto refused = checkChoices(parameter, choiceLines))
        return refused;
    // Minimum and maximum mean something for plain numbers only; for choices and strings they are
    // not looked at.
    const bool number = parameter.choices.empty() && parameter.value.type != DataType::String;
    if (number && parameter.minimum > parameter.maximum)
        return Refusal{
            line,
            reason::kRangeReversed,
            {parameter.id, FormatNumber(parameter.minimum), FormatNumber(parameter.maximum)},
            {}};
    // Testing the two ends is enough. The raw value rises or falls steadily with the value, so
    // everything between two fitting ends fits too, also with a negative scale.
    if (number && (!fitsType(parameter.minimum, parameter.value) ||
                   !fitsType(parameter.maximum, parameter.value)))
        return Refusal{line,
                       reason::kRangeBeyondType,
                       {parameter.id, FormatNumber(parameter.minimum),
                        FormatNumber(parameter.maximum),
                        std::string(typeName(parameter.value.type))},
                       {}};
    return checkDefault(parameter);
}

// The parameter that selects a unit must offer choices, as these are the units; a number or text
// parameter of that id does not do.
bool namesUnitParameter(const DeviceDescription& description, const std::string& id) {
    const ParameterDescription* unit = description.findParameter(id);
    return unit != nullptr && !unit->choices.empty();
}

// Ids given twice among one kind of value; `idOf` picks the id of an element.
template <typename Item, typename IdOf>
std::optional<Refusal> findDuplicate(const std::vector<Item>& items, IdOf idOf,
                                     const std::vector<long>& lines) {
    // Holds views, not copies. `idOf` must therefore return a reference into `items`; a string
    // returned by value would be gone after its round of the loop.
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& id = idOf(items[i]);
        if (!seen.insert(id).second)
            return Refusal{i < lines.size() ? lines[i] : 0, reason::kDuplicateId, {id}, {}};
    }
    return std::nullopt;
}

std::optional<Refusal> checkParameters(const DeviceDescription& description,
                                       const SourceLines& lines) {
    // Shared empty list for parameters whose choice lines are not recorded; checkChoices then
    // falls back to the parameter's line.
    static const std::vector<long> none;
    std::vector<long> parameterLines;
    for (std::size_t i = 0; i < description.parameters.size(); ++i) {
        const ParameterDescription& parameter = description.parameters[i];
        // Filled in step with the parameters, because findDuplicate uses one index for both lists.
        parameterLines.push_back(parameter.line);
        if (auto refused =
                checkParameter(parameter, i < lines.choices.size() ? lines.choices[i] : none))
            return refused;
        // The search covers the whole description, so the unit's parameter may stand after the one
        // that refers to it.
        if (!parameter.unitParameter.empty() &&
            !namesUnitParameter(description, parameter.unitParameter))
            return Refusal{parameter.line,
                           reason::kUnitParameterUnknown,
                           {parameter.id, parameter.unitParameter},
                           {}};
    }
    return findDuplicate(
        description.parameters,
        [](const ParameterDescription& p) -> const std::string& { return p.id; }, parameterLines);
}

// Values are checked one by one first, then their ids against each other, and last the references
// the description makes to its range ends and its measured variable. Those references belong to no
// single value, so they are reported at the description's line.
std::optional<Refusal> checkMeasuredValues(const DeviceDescription& description,
                                           const SourceLines& lines) {
    for (std::size_t i = 0; i < description.measuredValues.size(); ++i) {
        const MeasuredValueDescription& measured = description.measuredValues[i];
        const long line = i < lines.measuredValues.size() ? lines.measuredValues[i] : 0;
        if (auto refused = checkRegisters(measured.id, measured.value, line))
            return refused;
        if (!measured.unit.empty() && !measured.unitParameter.empty())
            return Refusal{line, reason::kUnitTwice, {measured.id}, {}};
        if (!measured.unitParameter.empty() &&
            !namesUnitParameter(description, measured.unitParameter))
            return Refusal{
                line, reason::kUnitParameterUnknown, {measured.id, measured.unitParameter}, {}};
    }
    if (auto refused = findDuplicate(
            description.measuredValues,
            [](const MeasuredValueDescription& v) -> const std::string& { return v.id; },
            lines.measuredValues))
        return refused;
    for (const std::string* end : {&description.rangeLower, &description.rangeUpper}) {
        // The default ids are what older files rely on, whatever they are; named ends must be
        // number parameters.
        if (*end == "RangeLower" || *end == "RangeUpper")
            continue;
        // A range end has to be a number, so a parameter with choices or of string type is refused
        // like a missing one.
        const ParameterDescription* parameter = description.findParameter(*end);
        if (parameter == nullptr || !parameter->choices.empty() ||
            parameter->value.type == DataType::String)
            return Refusal{lines.description, reason::kRangeEndUnknown, {*end}, {}};
    }
    // Empty means that no measured variable is named, which is allowed.
    if (!description.measuredVariable.empty() &&
        description.findMeasuredValue(description.measuredVariable) == nullptr)
        return Refusal{lines.description,
                       reason::kMeasuredVariableUnknown,
                       {description.measuredVariable},
                       {}};
    return std::nullopt;
}

std::optional<Refusal> checkIdentity(const DeviceDescription& description,
                                     const SourceLines& lines) {
    for (std::size_t i = 0; i < description.identity.size(); ++i) {
        const IdentityField& field = description.identity[i];
        const long line = i < lines.identity.size() ? lines.identity[i] : 0;
        // A fixed field is not read from registers, so there are none to check; its id still
        // counts in the search for duplicates.
        if (!field.fixed)
            if (auto refused = checkRegisters(field.id, field.value, line))
                return refused;
    }
    return findDuplicate(
        description.identity, [](const IdentityField& f) -> const std::string& { return f.id; },
        lines.identity);
}

// Each condition may be given once, and each bit of a register may stand for one condition only.
// The map enforces the second rule, findDuplicate the first.
std::optional<Refusal> checkDiagnostics(const DeviceDescription& description,
                                        const SourceLines& lines) {
    // Keyed by address and bit together: bit 3 at address 100 may appear once, while bit 4 at 100
    // or bit 3 at 101 is a different place.
    std::map<std::pair<std::uint16_t, int>, std::string_view> taken;
    for (std::size_t i = 0; i < description.diagnostics.size(); ++i) {
        const DiagnosticBit& bit = description.diagnostics[i];
        const long line = i < lines.diagnostics.size() ? lines.diagnostics[i] : 0;
        if (!IsKnownCondition(bit.condition))
            return Refusal{line, reason::kUnknownCondition, {bit.condition}, {}};
        // A register has 16 bits, numbered from 0.
        if (bit.bit < 0 || bit.bit > 15)
            return Refusal{
                line, reason::kBitOutOfRange, {bit.condition, std::to_string(bit.bit)}, {}};
        // When the place is taken, emplace leaves the earlier entry in the map, and `other` then
        // gives the condition that holds the bit.
        const auto [other, added] = taken.emplace(std::pair(bit.address, bit.bit), bit.condition);
        if (!added)
            return Refusal{line,
                           reason::kBitShared,
                           {std::string(other->second), bit.condition, std::to_string(bit.bit),
                            std::to_string(bit.address)},
                           {}};
    }
    return findDuplicate(
        description.diagnostics,
        [](const DiagnosticBit& b) -> const std::string& { return b.condition; },
        lines.diagnostics);
}

// A value's registers in one table.
struct Span {
    long first = 0;
    long end = 0; // one past the last register
    // Points into the description, which must outlive the span.
    const std::string* id = nullptr;
    long line = 0;
};

// Collects identity fields, parameters and measured values that lie in `table`. Fixed identity
// fields occupy no registers. Diagnostic bits are left out, so a diagnostic may use a register
// that also belongs to a value.
std::vector<Span> spansIn(const DeviceDescription& description, const SourceLines& lines,
                          RegisterTable table) {
    std::vector<Span> spans;
    const auto add = [&](const RegisterValue& value, const std::string& id, long line) {
        if (value.table == table)
            spans.push_back({value.address, value.address + value.registerCount(), &id, line});
    };
    for (std::size_t i = 0; i < description.identity.size(); ++i) {
        const IdentityField& field = description.identity[i];
        if (!field.fixed)
            add(field.value, field.id, i < lines.identity.size() ? lines.identity[i] : 0);
    }
    for (const ParameterDescription& parameter : description.parameters)
        add(parameter.value, parameter.id, parameter.line);
    for (std::size_t i = 0; i < description.measuredValues.size(); ++i)
        add(description.measuredValues[i].value, description.measuredValues[i].id,
            i < lines.measuredValues.size() ? lines.measuredValues[i] : 0);
    return spans;
}

// Two values whose registers overlap: the one later in the file is refused.
std::optional<Refusal> findOverlap(std::vector<Span> spans, const char* reasonId) {
    // Sorted by address, one pass is enough: each span only has to be compared with the furthest
    // end reached so far. For 10-12, 12-14 and 13-15, the second starts at 12 and passes, the
    // third starts before 14 and is refused.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    // Points into `spans`, so the vector must not change during the loop.
    const Span* reaching = nullptr; // of those so far, the one that reaches furthest
    for (const Span& span : spans) {
        if (reaching != nullptr && span.first < reaching->end) {
            // The sort has lost the order of the file, so the line numbers decide which value is
            // named as the later one. With equal lines, for instance when both are unknown, the
            // span being visited is refused.
            const bool spanLater = span.line >= reaching->line;
            const Span& later = spanLater ? span : *reaching;
            const Span& earlier = spanLater ? *reaching : span;
            return Refusal{later.line, reasonId, {*later.id, *earlier.id}, {}};
        }
        if (reaching == nullptr || span.end > reaching->end)
            reaching = &span;
    }
    return std::nullopt;
}

} // namespace

bool IsKnownCondition(std::string_view condition) {
    return FindDiagnosticCondition(condition) != nullptr;
}

std::string FormatNumber(double value) {
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // with a point in every locale: 0.1 becomes "0.1". That form fits into 32 characters for any
    // double. The text has no terminating zero, so its end comes from the returned pointer.
    std::array<char, 32> text{};
    const auto [end, failure] = std::to_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() ? std::string(text.data(), end) : std::string();
}

// Stops at the first refusal, so the order of the calls decides which of several contradictions
// the user sees.
std::optional<Refusal> FindContradiction(const DeviceDescription& description,
                                         const SourceLines& lines) {
    if (auto refused = checkIdentity(description, lines))
        return refused;
    if (auto refused = checkParameters(description, lines))
        return refused;
    if (auto refused = checkMeasuredValues(description, lines))
        return refused;
    if (auto refused = checkDiagnostics(description, lines))
        return refused;
    // Overlaps come after the other checks, because the spans are built from register counts that
    // checkRegisters has accepted by then. The tables are compared separately: holding register
    // 100 and input register 100 are different registers.
    if (auto refused = findOverlap(spansIn(description, lines, RegisterTable::Holding),
                                   reason::kHoldingOverlap))
        return refused;
    return findOverlap(spansIn(description, lines, RegisterTable::Input), reason::kInputOverlap);
}

} // namespace calden::modbus
