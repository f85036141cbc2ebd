// The device description loader: the input is a description file. A description that loads
// holds what the loader promises, checked here on its own terms: every value's registers lie
// within the address space and no two overlap in one table, numbers have a range that holds
// their default, choices and ids are unique, units convert by factors that are not 0 (all of a
// parameter's or none), every reference names what it should (the range's ends too), bits lie in
// their register, every text has English. A description that is refused gives a reason and
// leaves the caller's description as it was.

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include "FuzzSupport.h"
#include "modbus/DeviceDescription.h"

using namespace calden;
using namespace calden::modbus;

namespace {

// A condition has to match one of these exactly, case included.
constexpr std::array<std::string_view, 5> kConditions = {
    "SensorFault", "OutOfRange", "ConfigurationChanged", "SimulationActive", "WriteProtected"};

// The registers taken so far, per table.
class RegisterMap {
public:
    // Claims every register of a value, so a later value that touches one of them is reported. A
    // value of 2 registers at address 10 takes 10 and 11.
    void take(const RegisterValue& value, const std::string& id) {
        const int count = value.registerCount();
        FUZZ_REQUIRE(count > 0, id + " takes no registers");
        // This must come before the loop, as bitset::test throws for a position past 65535. One
        // register at 65535 gives 65536 and passes; two give 65537 and fail.
        FUZZ_REQUIRE(value.address + count <= 65536, id + " passes the last address");
        // The tables are separate address spaces: address 10 in one does not clash with address 10
        // in the other.
        auto& taken = value.table == RegisterTable::Holding ? *holding_ : *input_;
        for (int i = 0; i < count; ++i) {
            FUZZ_REQUIRE(!taken.test(value.address + i),
                         id + " overlaps another value at " + std::to_string(value.address + i));
            taken.set(value.address + i);
        }
    }

private:
    // Each map is 8 KiB and lives on the heap; make_unique starts it with all bits clear.
    std::unique_ptr<std::bitset<65536>> holding_ = std::make_unique<std::bitset<65536>>();
    std::unique_ptr<std::bitset<65536>> input_ = std::make_unique<std::bitset<65536>>();
};

void checkText(const LocalizedText& text, const std::string& owner) {
    FUZZ_REQUIRE(text.contains("en"), owner + " has no English text");
}

void checkNumbers(const RegisterValue& value, const std::string& id) {
    // NaN compares unequal to 0, so the test against 0 alone would let it through; isfinite stops
    // it.
    FUZZ_REQUIRE(std::isfinite(value.scale) && value.scale != 0 && std::isfinite(value.offset),
                 id + " has a scale of 0 or numbers that are not finite");
}

// A parameter counts as an enumeration when it has choices; an unknown id gives false instead of
// an error.
bool namesEnumeration(const DeviceDescription& description, const std::string& id) {
    const ParameterDescription* parameter = description.findParameter(id);
    return parameter != nullptr && !parameter->choices.empty();
}

void checkParameter(const DeviceDescription& description, const ParameterDescription& parameter) {
    const std::string& id = parameter.id;
    checkText(parameter.text, id);
    checkNumbers(parameter.value, id);
    // A unit is either fixed or taken from another parameter; having neither is allowed.
    FUZZ_REQUIRE(parameter.unitParameter.empty() || parameter.unit.empty(), id + " has two units");
    FUZZ_REQUIRE(parameter.unitParameter.empty() ||
                     namesEnumeration(description, parameter.unitParameter),
                 id + " takes its unit from no enumeration");
    std::set<std::string> ids;
    std::set<std::int64_t> raws;
    for (const Choice& choice : parameter.choices) {
        checkText(choice.text, id + "/" + choice.id);
        // The insertions do their work inside the condition, which FUZZ_REQUIRE evaluates exactly
        // once. Ids and raw values are held apart, so each must be unique on its own.
        FUZZ_REQUIRE(ids.insert(choice.id).second && raws.insert(choice.raw).second,
                     id + " has two choices of one id or raw value");
        // The first choice sets the rule for the rest: if it has a factor all must have one, and
        // if it has none, none may.
        FUZZ_REQUIRE(choice.factor.has_value() == parameter.choices.front().factor.has_value(),
                     id + " has factors for some of its units only");
        FUZZ_REQUIRE(!choice.factor || (*choice.factor != 0 && std::isfinite(*choice.factor) &&
                                        std::isfinite(choice.offset)),
                     id + "/" + choice.id + " has a factor of 0 or one that is not finite");
    }
    // An empty default means that none is given, so there is nothing to hold against the choices
    // or the range.
    if (parameter.defaultValue.empty())
        return;
    if (!parameter.choices.empty()) {
        // The default of an enumeration is a choice's id, not its raw value.
        FUZZ_REQUIRE(ids.contains(parameter.defaultValue), id + "'s default is no choice");
    } else if (parameter.value.type == DataType::String) {
        // Two bytes go into one register, so a stringLength of 4 allows 8. The size counts bytes,
        // so a character outside ASCII uses more than one in UTF-8.
        FUZZ_REQUIRE(parameter.defaultValue.size() <=
                         static_cast<std::size_t>(parameter.value.stringLength) * 2,
                     id + "'s default does not fit its registers");
    } else {
        const std::string& text = parameter.defaultValue;
        double value = 0;
        // from_chars ignores the locale and stops at the first character that does not belong to
        // the number. For "12.5x" it succeeds with 12.5 but ends before the x, hence the test of
        // the end below. A "nan" parses too, but fails both range comparisons.
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
        FUZZ_REQUIRE(failure == std::errc() && end == text.data() + text.size() &&
                         parameter.minimum <= value && value <= parameter.maximum,
                     id + "'s default " + fuzz::Printable(text) + " is no number in its range");
    }
}

void checkLoaded(const DeviceDescription& description) {
    checkText(description.text, "the device type");
    // One map serves identity fields, parameters and measured values, so overlaps between these
    // groups are found as well as those within one.
    RegisterMap registers;
    std::set<std::string> ids;
    for (const IdentityField& field : description.identity) {
        FUZZ_REQUIRE(ids.insert(field.id).second, field.id + " is in the identity twice");
        // A fixed field claims no registers, so its value's address is not looked at.
        if (!field.fixed)
            registers.take(field.value, field.id);
    }
    // Ids are unique within a group only: a parameter and a measured value may share one.
    ids.clear();
    for (const ParameterDescription& parameter : description.parameters) {
        FUZZ_REQUIRE(ids.insert(parameter.id).second, parameter.id + " is a parameter twice");
        registers.take(parameter.value, parameter.id);
        checkParameter(description, parameter);
    }
    ids.clear();
    for (const MeasuredValueDescription& measured : description.measuredValues) {
        FUZZ_REQUIRE(ids.insert(measured.id).second, measured.id + " is measured twice");
        FUZZ_REQUIRE(measured.value.table == RegisterTable::Input, measured.id + " is no input");
        registers.take(measured.value, measured.id);
        checkText(measured.text, measured.id);
        checkNumbers(measured.value, measured.id);
        FUZZ_REQUIRE(measured.unitParameter.empty() ||
                         namesEnumeration(description, measured.unitParameter),
                     measured.id + " takes its unit from no enumeration");
    }
    for (const std::string* end : {&description.rangeLower, &description.rangeUpper}) {
        const ParameterDescription* parameter = description.findParameter(*end);
        // The names "RangeLower" and "RangeUpper" are accepted whether or not a parameter has
        // them. Any other name must be a parameter that is neither a choice nor a text; the null
        // test guards the accesses after it.
        FUZZ_REQUIRE(*end == "RangeLower" || *end == "RangeUpper" ||
                         (parameter != nullptr && parameter->choices.empty() &&
                          parameter->value.type != DataType::String),
                     "the range end " + fuzz::Printable(*end) + " is no number parameter");
    }
    FUZZ_REQUIRE(description.measuredVariable.empty() ||
                     description.findMeasuredValue(description.measuredVariable) != nullptr,
                 "the primary measured value is not there");
    // Address and bit count together: bit 3 of registers 100 and 101 are two entries, while bit 3
    // of register 100 given twice is refused. These registers are not claimed in the map, so they
    // may coincide with a value's.
    std::set<std::pair<std::uint16_t, int>> bits;
    ids.clear();
    for (const DiagnosticBit& bit : description.diagnostics) {
        FUZZ_REQUIRE(bit.bit >= 0 && bit.bit <= 15, bit.condition + " lies outside its register");
        FUZZ_REQUIRE(std::find(kConditions.begin(), kConditions.end(), bit.condition) !=
                         kConditions.end(),
                     bit.condition + " is no known condition");
        // As each condition may occur once and must be a known one, a description has at most five
        // diagnostic bits.
        FUZZ_REQUIRE(ids.insert(bit.condition).second && bits.emplace(bit.address, bit.bit).second,
                     bit.condition + " is given twice or shares its bit");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    const std::string file = scratch.write("description.xml", fuzz::AsText(data, size));
    DeviceDescription description;
    // A marker set before loading: a loader that fills the caller's object before it refuses the
    // file would overwrite it or leave parameters behind.
    description.type = "untouched";
    DescriptionError error;
    if (LoadDeviceDescription(file, &description, &error)) {
        checkLoaded(description);
    } else {
        FUZZ_REQUIRE(description.type == "untouched" && description.parameters.empty(),
                     "a refused description changed the caller's");
        FUZZ_REQUIRE(!error.reasonId.empty() && error.file == file && error.line >= 0,
                     "a refused description gave no reason");
    }
    return 0;
}
