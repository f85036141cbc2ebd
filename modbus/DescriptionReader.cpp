/*
 * Turns the XML tree of a schema-checked device description into a DeviceDescription and notes
 * beside it the lines where its parts stand. ReadDescription takes the root's attributes and
 * texts, then walks the sections and hands their elements to one reader per kind. Small converters
 * turn attribute strings into numbers, enums and register layouts, and fall back to a default
 * instead of failing. Only the texts can cause a refusal, which is passed up and ends the reading
 * at once. The lists in SourceLines grow in step with the vectors of the description, so an index
 * into one fits the other.
 */
#include "modbus/DescriptionReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "modbus/RawLimits.h"

namespace calden::modbus {

namespace {

// The schema has checked the lexical form of every value; what is left is XML Schema's own
// freedom: surrounding white space and a leading '+'.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    // Text of white space alone has no last character to find either, and substr would throw on
    // npos.
    if (first == std::string_view::npos)
        return {};
    // For " 12 " first is 1 and the last is 2, so two characters are kept.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// from_chars takes a leading '-' but not a '+': without this step "+5" would read as 0.
std::string_view withoutSign(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

// The result of from_chars is not looked at: text that starts with no digits, or a number beyond
// 64 bits, leaves the value at 0.
std::int64_t integer(const std::string& text) {
    const std::string_view digits = withoutSign(text);
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// Reads with a point whatever the locale, as from_chars does.
double number(const std::string& text) {
    const std::string_view digits = withoutSign(text);
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars also accepts "inf" and "nan"; neither may get into scales, offsets or limits, so
    // they become 0.
    return std::isfinite(value) ? value : 0;
}

// The value comes back as it stands in the file; callers trim it where white space would matter.
std::string attributeOr(const XmlNode& element, std::string_view name, std::string fallback) {
    return element.attribute(name).value_or(std::move(fallback));
}

// "uint16" has no branch of its own: it ends at the last return together with every name not
// listed.
DataType dataType(std::string_view name) {
    name = trimmed(name);
    if (name == "int16")
        return DataType::Int16;
    if (name == "int32")
        return DataType::Int32;
    if (name == "uint32")
        return DataType::UInt32;
    if (name == "float32")
        return DataType::Float32;
    if (name == "string")
        return DataType::String;
    return DataType::UInt16;
}

ParameterGroup group(std::string_view name) {
    name = trimmed(name);
    if (name == "Range")
        return ParameterGroup::Range;
    if (name == "Output")
        return ParameterGroup::Output;
    if (name == "Damping")
        return ParameterGroup::Damping;
    return ParameterGroup::Other;
}

// XML Schema writes a boolean as a word or a digit; whatever is neither "true" nor "1" counts as
// false.
bool boolean(std::string_view text) {
    text = trimmed(text);
    return text == "true" || text == "1";
}

// The caller gives the table, since only identity elements name it themselves.
RegisterValue registerValue(const XmlNode& element, RegisterTable table) {
    RegisterValue value;
    value.table = table;
    // The cast keeps the low 16 bits, so this relies on an address within 0 to 65535.
    value.address = static_cast<std::uint16_t>(integer(attributeOr(element, "address", "0")));
    value.type = dataType(attributeOr(element, "type", "uint16"));
    value.wordOrder = trimmed(attributeOr(element, "wordOrder", "HighFirst")) == "LowFirst"
                          ? WordOrder::LowFirst
                          : WordOrder::HighFirst;
    value.stringLength = static_cast<int>(integer(attributeOr(element, "length", "0")));
    // A value is raw * scale + offset: raw 250 with scale 0.1 and offset -10 is 15. Without the
    // attributes the raw number stays as it is.
    value.scale = number(attributeOr(element, "scale", "1"));
    value.offset = number(attributeOr(element, "offset", "0"));
    return value;
}

// The <Text lang="..."> children of `owner`, which `name` names in a refusal.
std::optional<Refusal> readTexts(const XmlNode& owner, const std::string& name,
                                 LocalizedText* texts) {
    for (const XmlNode& child : owner.childElements()) {
        if (child.localName() != "Text")
            continue;
        const std::string language(trimmed(attributeOr(child, "lang", "")));
        // emplace does not replace an entry, so a language given again is noticed here, and the
        // refusal points at the later text.
        if (!texts->emplace(language, trimmed(child.text())).second)
            return Refusal{child.line(), reason::kTextTwice, {name, language}, {}};
    }
    // No single text is to blame here, so the refusal carries the line of the owner.
    if (!texts->contains("en"))
        return Refusal{owner.line(), reason::kEnglishMissing, {name}, {}};
    return std::nullopt;
}

void readIdentity(const XmlNode& identity, DeviceDescription* description, SourceLines* lines) {
    for (const XmlNode& element : identity.childElements()) {
        IdentityField field;
        field.id = trimmed(attributeOr(element, "id", ""));
        if (element.localName() == "Fixed") {
            // A fixed field keeps its default register value; that `fixed` is set is what tells it
            // from a field to be read from the device.
            field.fixed = attributeOr(element, "value", "");
        } else {
            const bool input = trimmed(attributeOr(element, "table", "holding")) == "input";
            field.value =
                registerValue(element, input ? RegisterTable::Input : RegisterTable::Holding);
        }
        description->identity.push_back(std::move(field));
        lines->identity.push_back(element.line());
    }
}

// A number's limits where the description gives none: what its registers can hold.
void fillMissingLimits(const XmlNode& element, ParameterDescription* parameter) {
    const RegisterValue& value = parameter->value;
    const RawLimits raw = RawLimitsOf(value.type);
    double low = raw.minimum * value.scale + value.offset;
    double high = raw.maximum * value.scale + value.offset;
    // A negative scale turns the ends round: raw limits 0 and 100 with scale -0.5 and offset 10
    // give 10 and -40.
    if (low > high)
        std::swap(low, high);
    const std::optional<std::string> minimum = element.attribute("minimum");
    const std::optional<std::string> maximum = element.attribute("maximum");
    // Each end is decided on its own, so a description may give one and have the other filled in.
    // Nothing here compares the two.
    parameter->minimum = minimum ? number(*minimum) : low;
    parameter->maximum = maximum ? number(*maximum) : high;
}

// Builds the parameter in a local and appends it only once all its texts are accepted, so a
// refused one leaves no trace in the description or the line lists.
std::optional<Refusal> readParameter(const XmlNode& element, DeviceDescription* description,
                                     SourceLines* lines) {
    ParameterDescription parameter;
    parameter.id = attributeOr(element, "id", "");
    parameter.line = static_cast<int>(element.line());
    parameter.value = registerValue(element, RegisterTable::Holding);
    parameter.defaultValue = attributeOr(element, "default", "");
    parameter.unit = attributeOr(element, "unit", "");
    parameter.unitParameter = attributeOr(element, "unitParameter", "");
    parameter.readOnly = boolean(attributeOr(element, "readOnly", "false"));
    parameter.group = group(attributeOr(element, "group", "Other"));
    if (auto refused = readTexts(element, parameter.id, &parameter.text))
        return refused;
    std::vector<long> choiceLines;
    for (const XmlNode& child : element.childElements()) {
        if (child.localName() != "Choice")
            continue;
        Choice choice;
        choice.raw = integer(attributeOr(child, "raw", "0"));
        choice.id = attributeOr(child, "id", "");
        // Without the attribute the factor keeps what a new Choice starts with, unlike the offset,
        // which is set to 0.
        if (const std::optional<std::string> factor = child.attribute("factor"))
            choice.factor = number(*factor);
        choice.offset = number(attributeOr(child, "offset", "0"));
        // A choice is named together with its parameter, as in "unit/bar", because its id alone
        // need not be unique in the file.
        if (auto refused = readTexts(child, parameter.id + "/" + choice.id, &choice.text))
            return refused;
        parameter.choices.push_back(std::move(choice));
        choiceLines.push_back(child.line());
    }
    // Choices and strings have no numeric range, so minimum and maximum are not read for them.
    if (parameter.choices.empty() && parameter.value.type != DataType::String)
        fillMissingLimits(element, &parameter);
    description->parameters.push_back(std::move(parameter));
    // Pushed even when the parameter has no choices; otherwise the lists of later parameters would
    // shift by one.
    lines->choices.push_back(std::move(choiceLines));
    return std::nullopt;
}

// Measured values are taken from the input registers, whatever the element says.
std::optional<Refusal> readMeasuredValue(const XmlNode& element, DeviceDescription* description,
                                         SourceLines* lines) {
    MeasuredValueDescription measured;
    measured.id = attributeOr(element, "id", "");
    measured.value = registerValue(element, RegisterTable::Input);
    measured.unit = attributeOr(element, "unit", "");
    measured.unitParameter = attributeOr(element, "unitParameter", "");
    if (auto refused = readTexts(element, measured.id, &measured.text))
        return refused;
    description->measuredValues.push_back(std::move(measured));
    lines->measuredValues.push_back(element.line());
    return std::nullopt;
}

void readDiagnostics(const XmlNode& diagnostics, DeviceDescription* description,
                     SourceLines* lines) {
    for (const XmlNode& element : diagnostics.childElements()) {
        DiagnosticBit bit;
        bit.condition = attributeOr(element, "condition", "");
        bit.address = static_cast<std::uint16_t>(integer(attributeOr(element, "address", "0")));
        // The schema holds the number within int's range; the checks refuse it outside 0..15.
        bit.bit = static_cast<int>(integer(attributeOr(element, "bit", "0")));
        description->diagnostics.push_back(std::move(bit));
        lines->diagnostics.push_back(element.line());
    }
}

} // namespace

// Appends to the vectors without clearing them, so it expects a fresh description and fresh lines.
// After a refusal they still hold what was read before it.
std::optional<Refusal> ReadDescription(const XmlNode& root, DeviceDescription* description,
                                       SourceLines* lines) {
    description->type = attributeOr(root, "type", "");
    description->measuredVariable = attributeOr(root, "measuredVariable", "");
    // The fallback is the value already in the description, so its preset range ends survive a
    // file that does not name them.
    description->rangeLower = attributeOr(root, "rangeLower", description->rangeLower);
    description->rangeUpper = attributeOr(root, "rangeUpper", description->rangeUpper);
    lines->description = root.line();
    // Needs the type read above, which names the description in a refusal.
    if (auto refused = readTexts(root, description->type, &description->text))
        return refused;
    for (const XmlNode& section : root.childElements()) {
        const std::string name = section.localName();
        if (name == "Identity")
            readIdentity(section, description, lines);
        else if (name == "Diagnostics") {
            readDiagnostics(section, description, lines);
        }
        // The section's name is not asked: a Parameter or MeasuredValue counts in whichever
        // section it stands, and the order in the file becomes the order in the description.
        for (const XmlNode& element : section.childElements()) {
            std::optional<Refusal> refused;
            if (element.localName() == "Parameter")
                refused = readParameter(element, description, lines);
            else if (element.localName() == "MeasuredValue")
                refused = readMeasuredValue(element, description, lines);
            if (refused)
                return refused;
        }
    }
    return std::nullopt;
}

} // namespace calden::modbus
