/*
 * Checks how XML device descriptions are loaded into DeviceDescription and how bad ones are
 * refused with a reason id, arguments and a line. One part loads the shipped files and compares
 * the transmitters with the device types of the simulated plant. The other builds small texts with
 * compose() and its helpers, writes them to a temporary directory and looks at the
 * DescriptionError that comes back. Helpers and expected line numbers depend on each other:
 * compose() fixes the lines of the frame, and a refused marker inside a text tells markedLine()
 * where the fault is.
 */
#include "modbus/DeviceDescription.h"

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modbus/DescriptionRefusal.h"
#include "support/ShippedDeviceTypes.h"
#include "support/TemporaryDirectory.h"

using namespace calden;
using namespace calden::modbus;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

std::string shipped(const std::string& name) {
    return std::string(CALDEN_SOURCE_DIR) + "/demo/descriptions/" + name;
}

// Uses EXPECT because a fatal ASSERT can only return from a void function. A file that fails to
// load is reported with its line and reason, and the caller goes on with an empty description.
DeviceDescription loadShipped(const std::string& name) {
    DeviceDescription description;
    DescriptionError error;
    EXPECT_TRUE(LoadDeviceDescription(shipped(name), &description, &error))
        << name << " line " << error.line << ": " << error.reasonId << " " << error.detail;
    return description;
}

// Every text of the description in English, German and French.
void expectThreeLanguages(const LocalizedText& text, const std::string& owner) {
    for (const char* language : {"en", "de", "fr"})
        EXPECT_TRUE(text.contains(language)) << owner << " has no text in " << language;
}

// The descriptions and the simulated plant have separate enumerations for the same groups, paired
// here. There is no default label, so a compiler that warns about unhandled enumerators points
// here when a group is added. The return after the switch serves a value outside the enumeration.
ParameterGroup groupOf(pluginframe::ParameterDefinition::Group group) {
    switch (group) {
    case pluginframe::ParameterDefinition::Group::Range:
        return ParameterGroup::Range;
    case pluginframe::ParameterDefinition::Group::Output:
        return ParameterGroup::Output;
    case pluginframe::ParameterDefinition::Group::Damping:
        return ParameterGroup::Damping;
    case pluginframe::ParameterDefinition::Group::Other:
        return ParameterGroup::Other;
    }
    return ParameterGroup::Other;
}

// Ties the shipped files to the simulated plant: for each of the three types the parameters must
// agree in number, order, id, default, group, choices and, for numbers, limits. A change to one
// side alone breaks this test, so both have to be edited together.
TEST(DeviceDescriptionTest, ShippedTransmittersHoldTheSimulatedTypesParameters) {
    struct Case {
        std::string file;
        std::string type;
        std::string unitParameter;
        std::string measuredVariable;
    };
    for (const Case& c : std::vector<Case>{
             {"pressure-transmitter.xml", "PressureTransmitter", "PressureUnit", "Pressure"},
             {"temperature-transmitter.xml", "TemperatureTransmitter", "TemperatureUnit",
              "Temperature"},
             {"flow-meter.xml", "FlowMeter", "FlowUnit", "Flow"},
         }) {
        SCOPED_TRACE(c.file);
        const DeviceDescription description = loadShipped(c.file);
        EXPECT_EQ(description.type, c.type);
        expectThreeLanguages(description.text, c.type);

        // The simulated plant's type of that id is the description's.
        const pluginframe::DeviceType* type = test::ShippedDeviceTypes().find(c.type);
        ASSERT_NE(type, nullptr);
        const auto& definitions = type->parameters;
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // vectors.
        ASSERT_EQ(description.parameters.size(), definitions.size());
        for (std::size_t i = 0; i < definitions.size(); ++i) {
            const ParameterDescription& parameter = description.parameters[i];
            const pluginframe::ParameterDefinition& definition = definitions[i];
            SCOPED_TRACE(definition.name);
            EXPECT_EQ(parameter.id, definition.name);
            EXPECT_EQ(parameter.defaultValue, definition.defaultValue);
            EXPECT_EQ(parameter.group, groupOf(definition.group));
            EXPECT_FALSE(parameter.readOnly);
            expectThreeLanguages(parameter.text, parameter.id);
            std::vector<std::string> choices;
            for (const Choice& choice : parameter.choices) {
                choices.push_back(choice.id);
                expectThreeLanguages(choice.text, choice.id);
            }
            EXPECT_EQ(choices, definition.choices);
            if (definition.kind == pluginframe::ParameterDefinition::Kind::Number) {
                EXPECT_EQ(parameter.minimum, definition.minimum);
                EXPECT_EQ(parameter.maximum, definition.maximum);
            }
        }
        EXPECT_EQ(description.findParameter("RangeLower")->unitParameter, c.unitParameter);
        EXPECT_EQ(description.findParameter("RangeUpper")->value.type, DataType::Float32);
        const RegisterValue& dampingTime = description.findParameter("DampingTime")->value;
        EXPECT_EQ(dampingTime.type, DataType::UInt16);
        EXPECT_DOUBLE_EQ(dampingTime.scale, 0.1);

        // The primary value in the unit parameter's unit, the current in mA.
        EXPECT_EQ(description.measuredVariable, c.measuredVariable);
        const MeasuredValueDescription* primary = description.findMeasuredValue(c.measuredVariable);
        ASSERT_NE(primary, nullptr);
        EXPECT_EQ(primary->unitParameter, c.unitParameter);
        EXPECT_EQ(primary->value.wordOrder, WordOrder::LowFirst);
        const MeasuredValueDescription* current = description.findMeasuredValue("OutputCurrent");
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->unit, "mA");
        EXPECT_EQ(current->value.type, DataType::Int16);
        // At steps of 0.001 mA a signed register reaches 32.767 mA; without an offset, 20 mA is
        // raw 20000.
        EXPECT_DOUBLE_EQ(current->value.scale, 0.001);

        std::vector<std::string> conditions;
        for (const DiagnosticBit& bit : description.diagnostics)
            conditions.push_back(bit.condition);
        EXPECT_THAT(conditions, ElementsAre("SensorFault", "OutOfRange", "ConfigurationChanged",
                                            "SimulationActive", "WriteProtected"));

        std::vector<std::string> fixed;
        std::vector<std::string> registers;
        // A fixed field carries its value in the file, the others are read from registers. The
        // conditional picks the list to append to, so the two kinds are checked apart, each in
        // file order.
        for (const IdentityField& field : description.identity)
            (field.fixed ? fixed : registers).push_back(field.id);
        EXPECT_THAT(fixed, ElementsAre("Manufacturer", "Model"));
        EXPECT_THAT(registers, ElementsAre("SerialNumber", "HardwareRevision", "FirmwareRevision",
                                           "Tag", "Descriptor", "Message", "LastConfigured"));
    }
}

TEST(DeviceDescriptionTest, GenericDeviceShowsEveryDataTypeAndWordOrder) {
    const DeviceDescription description = loadShipped("generic-device.xml");
    EXPECT_EQ(description.type, "GenericModbusDevice");
    expectThreeLanguages(description.text, description.type);
    // Sets drop repeats and keep the enumerators in ascending order, so the ElementsAre checks
    // below list each data type and word order once, however the parameters are arranged in the
    // file.
    std::set<DataType> types;
    std::set<WordOrder> orders;
    bool readOnly = false;
    for (const ParameterDescription& parameter : description.parameters) {
        expectThreeLanguages(parameter.text, parameter.id);
        types.insert(parameter.value.type);
        // Word order only matters for a value of two registers. One-register values carry one as
        // well, which would otherwise count as shown although nothing depends on it.
        if (parameter.value.registerCount() == 2)
            orders.insert(parameter.value.wordOrder);
        readOnly = readOnly || parameter.readOnly;
    }
    EXPECT_THAT(types, ElementsAre(DataType::Int16, DataType::UInt16, DataType::Int32,
                                   DataType::UInt32, DataType::Float32, DataType::String));
    EXPECT_THAT(orders, ElementsAre(WordOrder::HighFirst, WordOrder::LowFirst));
    EXPECT_TRUE(readOnly);

    const ParameterDescription* offset = description.findParameter("ZeroOffset");
    ASSERT_NE(offset, nullptr);
    EXPECT_DOUBLE_EQ(offset->value.scale, 0.01);
    EXPECT_DOUBLE_EQ(offset->value.offset, -10);
    // A number without limits may take what its registers hold.
    const ParameterDescription* count = description.findParameter("BatchCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->minimum, 0);
    // 4294967295 is 2^32 - 1, the top of an unsigned 32-bit value. A double holds it exactly, so
    // an exact comparison works.
    EXPECT_EQ(count->maximum, 4294967295.0);
}

// A small description whose parts a case replaces. Line 1 is the declaration, line 2 the
// document element, line 3 its text, line 4 the identity, the parameters start on line 6.
struct Parts {
    // Pasted right behind the type attribute, so it has to begin with a space.
    std::string rootAttributes = {};
    std::string identity = {};
    // Stands in where a case is about something else. The case of a range end that is not there
    // refers to this P as its valid end.
    std::string parameters =
        R"(<Parameter id="P" address="0" type="uint16"><Text lang="en">P</Text></Parameter>)";
    std::string rest = {};
};

// The line breaks here are part of what the tests rely on: several cases expect literal line
// numbers, and a break added or taken away shifts them. With untouched parts the result is a valid
// description, so a case is refused for what it changes.
std::string compose(const Parts& parts) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<DeviceDescription xmlns=\"urn:calden:device-description:1\" formatVersion=\"1\" "
           "type=\"Test\"" +
           parts.rootAttributes +
           ">\n"
           "  <Text lang=\"en\">Test device</Text>\n"
           "  <Identity><Fixed id=\"Manufacturer\" value=\"Tolvik\"/>" +
           parts.identity +
           "</Identity>\n"
           "  <Parameters>\n" +
           parts.parameters + "\n  </Parameters>\n" + parts.rest + "\n</DeviceDescription>\n";
}

// The line of the text marked "<!--refused-->".
long markedLine(const std::string& text) {
    const std::size_t at = text.find("<!--refused-->");
    if (at == std::string::npos)
        return 0;
    return 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
}

// Serves for strings too, by way of the attributes. The marker directly follows the start tag and
// so lies on the line of the element that is to be refused.
std::string number(const std::string& id, const std::string& attributes) {
    return "<Parameter id=\"" + id + "\" " + attributes + "><!--refused--><Text lang=\"en\">" + id +
           "</Text></Parameter>";
}

// The start tag takes a line of its own, 6 when composed alone, and the choices begin on the next.
// It sets no marker, because the fault may lie in the parameter or in one of its choices; the
// caller marks the right one.
std::string enumeration(const std::string& attributes, const std::string& choices) {
    return "<Parameter id=\"E\" " + attributes + "><Text lang=\"en\">E</Text>\n" + choices +
           "\n</Parameter>";
}

std::string choice(const std::string& raw, const std::string& id, bool refused = false) {
    return "<Choice raw=\"" + raw + "\" id=\"" + id + "\">" + (refused ? "<!--refused-->" : "") +
           "<Text lang=\"en\">" + id + "</Text></Choice>";
}

// Sets a marker each time, so with two of these in a text the one found is that of the first.
// Cases that expect the refusal at the second therefore give the line as a number.
std::string measured(const std::string& id, const std::string& attributes) {
    return "<MeasuredValue id=\"" + id + "\" " + attributes + "><!--refused--><Text lang=\"en\">" +
           id + "</Text></MeasuredValue>";
}

// Why `text`, written to a file, is refused as a description.
DescriptionError refusalOf(const test::TemporaryDirectory& directory, const std::string& text) {
    const std::string file = directory.write("broken.xml", text);
    DescriptionError error;
    // Null is accepted for the description, since only the verdict is wanted here.
    EXPECT_FALSE(LoadDeviceDescription(file, nullptr, &error));
    EXPECT_EQ(error.file, file);
    return error;
}

TEST(DeviceDescriptionTest, UnitsWithFactorsAndTheRangeEndsAreRead) {
    const test::TemporaryDirectory directory;
    const std::string file = directory.write(
        "level.xml",
        R"(<DeviceDescription xmlns="urn:calden:device-description:1" formatVersion="1"
               type="Level" rangeLower="Empty" rangeUpper="Full">
  <Text lang="en">Level</Text>
  <Identity><Fixed id="Manufacturer" value="Acme"/></Identity>
  <Parameters>
    <Parameter id="Unit" address="0" type="uint16" default="m">
      <Text lang="en">Unit</Text>
      <Choice raw="0" id="m" factor="1"><Text lang="en">m</Text></Choice>
      <Choice raw="1" id="ft" factor="0.3048"><Text lang="en">ft</Text></Choice>
      <Choice raw="2" id="degF" factor="0.5555555556" offset="255.3722222"><Text lang="en">F</Text></Choice>
    </Parameter>
    <Parameter id="Empty" address="1" type="int16" unitParameter="Unit"><Text lang="en">E</Text></Parameter>
    <Parameter id="Full" address="2" type="int16" unitParameter="Unit"><Text lang="en">F</Text></Parameter>
  </Parameters>
</DeviceDescription>)");
    DeviceDescription description;
    DescriptionError error;
    ASSERT_TRUE(LoadDeviceDescription(file, &description, &error)) << error.reasonId;
    EXPECT_EQ(description.rangeLower, "Empty");
    EXPECT_EQ(description.rangeUpper, "Full");
    const std::vector<Choice>& units = description.parameters.front().choices;
    ASSERT_EQ(units.size(), 3U);
    // A foot is 0.3048 m, with m at factor 1 as the reference of the list. Its offset is left out
    // in the file and reads as 0.
    EXPECT_EQ(units[1].factor, 0.3048);
    EXPECT_EQ(units[1].offset, 0);
    // Factor 5/9 and this offset turn 32 degF into 17.7777778 + 255.3722222 = 273.15, its value in
    // kelvin.
    EXPECT_EQ(units[2].offset, 255.3722222);

    // Without the declarations: the ends keep their usual ids, units have no factors.
    const std::string plain = directory.write("plain.xml", compose({}));
    // Read into the description that held Empty and Full, so the earlier ends must be replaced.
    // The composed text has no parameter RangeLower or RangeUpper and still loads: an end has to
    // exist only when the root element names it.
    ASSERT_TRUE(LoadDeviceDescription(plain, &description, &error)) << error.reasonId;
    EXPECT_EQ(description.rangeLower, "RangeLower");
    EXPECT_EQ(description.rangeUpper, "RangeUpper");
}

// Each text keeps to the frame of compose() and breaks one rule. A case passes only if the reason,
// the arguments and the line are all as expected, so a refusal for some other fault in the text
// does not count.
TEST(DeviceDescriptionTest, ContradictionsAreRefusedWithTheirReasonAndLine) {
    struct Case {
        std::string name;
        std::string text;
        std::string reasonId;
        // Their order is checked too. For overlaps it is the value refused, then the one it
        // collides with; for a value past the last address it is the id, the number of registers
        // and the start address, as in B, 2, 65535.
        std::vector<std::string> arguments;
        long line = -1; // -1: the line marked in the text
    };
    const std::string first =
        R"(<Parameter id="A" address="0" type="float32"><Text lang="en">A</Text></Parameter>)"
        "\n";
    // How some of the numbers clash: Tag covers 10 to 13 and B starts at 13; a uint32 at 65535
    // would need 65536 as well; two registers hold 4 characters and ABCDE has 5; a uint16 at scale
    // 0.1 ends at 6553.5, below 7000; 40000 is above the 32767 of an int16. A case added here
    // needs either a marker in its text or an explicit line.
    const std::vector<Case> cases = {
        {"holding registers overlap",
         compose({.parameters = first + number("B", R"(address="1" type="uint16")")}),
         reason::kHoldingOverlap,
         {"B", "A"}},
        {"a parameter overlaps an identity register",
         compose({.identity = R"(<Register id="Tag" address="10" type="string" length="4"/>)",
                  .parameters = number("B", R"(address="13" type="int32")")}),
         reason::kHoldingOverlap,
         {"B", "Tag"}},
        {"input registers overlap",
         compose({.rest = "<MeasuredValues>\n" +
                          measured("M", R"(address="4" type="float32" wordOrder="LowFirst")") +
                          "\n" + measured("N", R"(address="5" type="int16")") +
                          "\n</MeasuredValues>"}),
         reason::kInputOverlap,
         {"N", "M"},
         10},
        {"a 32-bit value past the last address",
         compose({.parameters = number("B", R"(address="65535" type="uint32")")}),
         reason::kPastLastAddress,
         {"B", "2", "65535"}},
        {"a string without length",
         compose({.parameters = number("B", R"(address="0" type="string")")}),
         reason::kStringWithoutLength,
         {"B"}},
        {"a default outside the range",
         compose({.parameters = number(
                      "B", R"(address="0" type="int16" minimum="0" maximum="100" default="200")")}),
         reason::kDefaultOutOfRange,
         {"B", "200", "0", "100"}},
        {"a default that is no number",
         compose({.parameters = number("B", R"(address="0" type="int16" default="0x10")")}),
         reason::kDefaultNotANumber,
         {"B", "0x10"}},
        {"a string's default longer than its registers",
         compose({.parameters =
                      number("B", R"(address="0" type="string" length="2" default="ABCDE")")}),
         reason::kDefaultTooLong,
         {"B", "4"}},
        {"a default that is none of the choices",
         compose({.parameters =
                      "<!--refused-->" + enumeration(R"(address="0" type="uint16" default="c")",
                                                     choice("0", "a") + choice("1", "b"))}),
         reason::kDefaultNotAChoice,
         {"E", "c"}},
        {"minimum above maximum",
         compose({.parameters =
                      number("B", R"(address="0" type="float32" minimum="10" maximum="-10")")}),
         reason::kRangeReversed,
         {"B", "10", "-10"}},
        {"a range its data type cannot hold",
         compose({.parameters =
                      number("B", R"(address="0" type="uint16" scale="0.1" maximum="7000")")}),
         reason::kRangeBeyondType,
         {"B", "0", "7000", "uint16"}},
        {"two parameters of one id",
         compose({.parameters = first + number("A", R"(address="2" type="uint16")")}),
         reason::kDuplicateId,
         {"A"}},
        {"two choices of one id",
         compose({.parameters = enumeration(R"(address="0" type="uint16")",
                                            choice("0", "a") + "\n" + choice("1", "a", true))}),
         reason::kDuplicateChoice,
         {"E", "a"}},
        {"two choices of one raw value",
         compose({.parameters = enumeration(R"(address="0" type="uint16")",
                                            choice("0", "a") + "\n" + choice("0", "b", true))}),
         reason::kDuplicateRaw,
         {"E", "0"}},
        {"a raw value its data type cannot hold",
         compose({.parameters =
                      enumeration(R"(address="0" type="int16")", choice("40000", "a", true))}),
         reason::kRawBeyondType,
         {"E", "40000", "a", "int16"}},
        {"a negative raw value in an unsigned register",
         compose(
             {.parameters = enumeration(R"(address="0" type="uint32")", choice("-1", "a", true))}),
         reason::kRawBeyondType,
         {"E", "-1", "a", "uint32"}},
        {"a unit parameter that has no choices",
         compose({.parameters =
                      first + number("B", R"(address="2" type="float32" unitParameter="A")")}),
         reason::kUnitParameterUnknown,
         {"B", "A"}},
        {"a unit parameter that is not there",
         compose({.parameters = number("B", R"(address="2" type="float32" unitParameter="Unit")")}),
         reason::kUnitParameterUnknown,
         {"B", "Unit"}},
        {"a fixed unit and a unit parameter",
         compose({.parameters =
                      number("B", R"(address="2" type="float32" unit="bar" unitParameter="B")")}),
         reason::kUnitTwice,
         {"B"}},
        {"scale 0",
         compose({.parameters = number("B", R"(address="0" type="int16" scale="0.000")")}),
         reason::kScaleZero,
         {"B"}},
        {"a unit's factor of 0",
         compose(
             {.parameters = enumeration(
                  R"(address="0" type="uint16")",
                  R"(<Choice raw="0" id="m" factor="1"><Text lang="en">m</Text></Choice>)"
                  "\n"
                  R"(<Choice raw="1" id="cm" factor="0.0"><!--refused--><Text lang="en">cm</Text></Choice>)")}),
         reason::kFactorZero,
         {"E", "cm"}},
        {"factors for some units only",
         compose({.parameters = enumeration(
                      R"(address="0" type="uint16")",
                      R"(<Choice raw="0" id="m" factor="1"><Text lang="en">m</Text></Choice>)"
                      "\n" +
                          choice("1", "ft", true))}),
         reason::kFactorsPartly,
         {"E"}},
        {"a range end that is not there",
         compose({.rootAttributes = R"( rangeLower="P" rangeUpper="Full")"}),
         reason::kRangeEndUnknown,
         {"Full"},
         2},
        {"a range end that is a choice",
         compose({.rootAttributes = R"( rangeUpper="E")",
                  .parameters = enumeration(R"(address="0" type="uint16")", choice("0", "a"))}),
         reason::kRangeEndUnknown,
         {"E"},
         2},
        {"a primary measured value that is not there",
         compose({.rootAttributes = R"( measuredVariable="Pressure")"}),
         reason::kMeasuredVariableUnknown,
         {"Pressure"},
         2},
        {"two measured values of one id",
         compose({.rest = "<MeasuredValues>\n" + measured("M", R"(address="0" type="int16")") +
                          "\n" + measured("M", R"(address="1" type="int16")") +
                          "\n</MeasuredValues>"}),
         reason::kDuplicateId,
         {"M"},
         10},
        {"a bit outside the register",
         compose(
             {.rest =
                  R"(<Diagnostics><Bit condition="SensorFault" address="3" bit="16"/><!--refused--></Diagnostics>)"}),
         reason::kBitOutOfRange,
         {"SensorFault", "16"}},
        {"a condition unknown",
         compose(
             {.rest =
                  R"(<Diagnostics><Bit condition="Overheated" address="3" bit="1"/><!--refused--></Diagnostics>)"}),
         reason::kUnknownCondition,
         {"Overheated"}},
        {"two conditions of one bit",
         compose(
             {.rest =
                  "<Diagnostics><Bit condition=\"SensorFault\" address=\"3\" bit=\"1\"/>\n"
                  R"(<Bit condition="OutOfRange" address="3" bit="1"/><!--refused--></Diagnostics>)"}),
         reason::kBitShared,
         {"SensorFault", "OutOfRange", "1", "3"}},
        {"one condition twice",
         compose(
             {.rest =
                  "<Diagnostics><Bit condition=\"SensorFault\" address=\"3\" bit=\"1\"/>\n"
                  R"(<Bit condition="SensorFault" address="3" bit="2"/><!--refused--></Diagnostics>)"}),
         reason::kDuplicateId,
         {"SensorFault"}},
        {"an identity field twice",
         compose({.identity = R"(<Fixed id="Manufacturer" value="Other"/>)"}),
         reason::kDuplicateId,
         {"Manufacturer"},
         4},
        {"a parameter without English text",
         compose(
             {.parameters =
                  R"(<Parameter id="B" address="0" type="int16"><!--refused--><Text lang="de">B</Text></Parameter>)"}),
         reason::kEnglishMissing,
         {"B"}},
        {"a choice without English text",
         compose(
             {.parameters = enumeration(
                  R"(address="0" type="uint16")",
                  R"(<Choice raw="0" id="a"><!--refused--><Text lang="fr">a</Text></Choice>)")}),
         reason::kEnglishMissing,
         {"E/a"}},
        {"a language twice",
         compose({.parameters =
                      R"(<Parameter id="B" address="0" type="int16"><Text lang="en">B</Text>)"
                      "\n"
                      R"(<Text lang="en">C</Text><!--refused--></Parameter>)"}),
         reason::kTextTwice,
         {"B", "en"}},
    };
    const test::TemporaryDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "\n" + c.text);
        const DescriptionError error = refusalOf(directory, c.text);
        EXPECT_EQ(error.reasonId, c.reasonId) << error.detail;
        EXPECT_EQ(error.arguments, c.arguments);
        EXPECT_EQ(error.line, c.line < 0 ? markedLine(c.text) : c.line);
    }
}

// These files already fail as XML, by their document type, by their format version or as not
// valid. The lines are given as numbers because several of the texts carry no marker.
TEST(DeviceDescriptionTest, FilesThatAreNoDescriptionAreRefusedWithTheirReasonAndLine) {
    struct Case {
        std::string name;
        std::string text;
        std::string reasonId;
        long line;
        bool detail; // whether a library's words explain it
    };
    // The entity e grows in steps: each level repeats the one below it 16 times, so four levels
    // give 16 * 16 * 16 * 16 = 65536 copies of a. The file itself stays small, so a limit on its
    // size would not stop it.
    std::string bomb = compose(
        {.parameters =
             R"(<Parameter id="P" address="0" type="uint16"><Text lang="en">&e;</Text></Parameter>)"});
    bomb.insert(bomb.find('\n') + 1,
                "<!DOCTYPE DeviceDescription [\n"
                "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                "]>\n");
    std::string external = compose(
        {.parameters =
             R"(<Parameter id="P" address="0" type="uint16"><Text lang="en">&secret;</Text></Parameter>)"});
    external.insert(external.find('\n') + 1,
                    "<!DOCTYPE DeviceDescription [<!ENTITY secret SYSTEM \"/etc/passwd\">]>\n");
    std::string unprefixed = compose({});
    // 40 is the length of the namespace attribute with its leading space and closing quote.
    // Without it the elements belong to no namespace and do not match the format.
    unprefixed.replace(unprefixed.find(" xmlns="), 40, "");
    std::string cut = compose({});
    cut.resize(cut.find("</Parameters>"));
    std::string version2 = compose({});
    // 17 characters are the old attribute in full. A version other than 1 has a reason of its own,
    // apart from kNotValid.
    version2.replace(version2.find("formatVersion=\"1\""), 17, "formatVersion=\"2\"");
    const std::vector<Case> cases = {
        {"not XML at all", "this is no XML", reason::kNotXml, 1, true},
        {"XML cut short", cut, reason::kNotXml, 7, true},
        {"an entity bomb", bomb, reason::kDocumentType, 2, true},
        {"an external entity", external, reason::kDocumentType, 2, false},
        {"no namespace", unprefixed, reason::kNotValid, 2, true},
        {"a later format", version2, reason::kFormatVersion, 2, false},
        {"an unknown data type",
         compose({.parameters = "\n" + number("B", R"(address="0" type="int8")")}),
         reason::kNotValid, 7, true},
        {"an address beyond 65535",
         compose({.parameters = number("B", R"(address="65536" type="int16")")}), reason::kNotValid,
         6, true},
        {"a string longer than one read",
         compose({.parameters = number("B", R"(address="0" type="string" length="126")")}),
         reason::kNotValid, 6, true},
        {"no parameters", compose({.parameters = ""}), reason::kNotValid, 5, true},
    };
    const test::TemporaryDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "\n" + c.text);
        const DescriptionError error = refusalOf(directory, c.text);
        EXPECT_EQ(error.reasonId, c.reasonId) << error.detail;
        EXPECT_EQ(error.line, c.line) << error.detail;
        // Compares two booleans, so a detail where none is expected fails as well as one that is
        // absent.
        EXPECT_EQ(!error.detail.empty(), c.detail) << error.detail;
    }
}

// Only the reason is checked here, not a line. Reading /dev/zero to its end would not finish, so
// the loader has to look at what it opens or stop at a limit for this test to return at all.
TEST(DeviceDescriptionTest, FilesOutOfProportionAreRefusedWithoutReadingThem) {
    const test::TemporaryDirectory directory;
    struct Case {
        std::string name;
        std::string path;
        std::string reasonId;
    };
    // Large, yet within what a description may take.
    std::string spaced = compose({});
    // Blanks ahead of a closing tag do not change the contents, so this is the small description
    // blown up to over 500000 bytes. Together with the refused file of over 1048576 bytes it
    // brackets the size limit.
    spaced.insert(spaced.find("</Parameters>"), std::string(500000, ' '));
    std::string nested;
    // 30000 bytes in all, far below the size that is accepted at the end of this test, so it is
    // the depth and not the size that counts.
    for (int i = 0; i < 10000; ++i)
        nested += "<a>";
    const std::vector<Case> cases = {
        {"missing", directory.file("missing.xml"), reason::kUnreadable},
        {"a folder", directory.path(), reason::kUnreadable},
        {"a device that never ends", "/dev/zero", reason::kUnreadable},
        {"larger than a description can be",
         directory.write("huge.xml", compose({}) + "<!--" + std::string(1 << 20, 'x') + "-->"),
         reason::kTooLarge},
        {"nested beyond the parser's depth", directory.write("nested.xml", nested),
         reason::kNotXml},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DescriptionError error;
        EXPECT_FALSE(LoadDeviceDescription(c.path, nullptr, &error));
        EXPECT_EQ(error.reasonId, c.reasonId);
    }
    // Null is accepted for the error as well, so the function can serve as a mere yes or no check.
    EXPECT_TRUE(LoadDeviceDescription(directory.write("spaced.xml", spaced), nullptr, nullptr));
}

// The description is filled from a good file and then passed to a load that fails. The loader may
// not write to it before the whole file has been accepted, or the old contents would be left half
// replaced.
TEST(DeviceDescriptionTest, RefusedDescriptionLeavesTheOutputAsItWas) {
    DeviceDescription description = loadShipped("flow-meter.xml");
    const test::TemporaryDirectory directory;
    const std::string broken = directory.write(
        "broken.xml", compose({.parameters = number("B", R"(address="0" type="string")")}));
    DescriptionError error;
    ASSERT_FALSE(LoadDeviceDescription(broken, &description, &error));
    EXPECT_EQ(description.type, "FlowMeter");
    EXPECT_EQ(description.parameters.size(), 6u);
}

// Leaves out the attributes whose defaults are checked below, and writes the elements with a
// prefix, so they have to be matched by namespace and local name and not by their spelling in the
// file.
TEST(DeviceDescriptionTest, OmittedAttributesTakeTheFormatsDefaultsAndAnyPrefixReads) {
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<dd:DeviceDescription xmlns:dd=\"urn:calden:device-description:1\" formatVersion=\"1\" "
        "type=\"T\">\n"
        "<dd:Text lang=\"en\"> Device </dd:Text><dd:Identity><dd:Register id=\"Tag\" "
        "address=\"40\" type=\"string\" length=\"4\"/></dd:Identity>\n"
        "<dd:Parameters><dd:Parameter id=\"P\" address=\"7\" type=\" int32 \" "
        "default=\"-5\"><dd:Text lang=\"en\">P</dd:Text></dd:Parameter></dd:Parameters>\n"
        "</dd:DeviceDescription>\n";
    const test::TemporaryDirectory directory;
    DeviceDescription description;
    DescriptionError error;
    ASSERT_TRUE(LoadDeviceDescription(directory.write("d.xml", text), &description, &error))
        << error.reasonId << " " << error.detail;
    // The file has blanks around Device and around int32; both have to be trimmed.
    EXPECT_EQ(description.text.at("en"), "Device");
    ASSERT_EQ(description.identity.size(), 1u);
    EXPECT_EQ(description.identity[0].value.table, RegisterTable::Holding);
    EXPECT_EQ(description.identity[0].value.stringLength, 4);
    ASSERT_EQ(description.parameters.size(), 1u);
    const ParameterDescription& parameter = description.parameters[0];
    EXPECT_EQ(parameter.value.address, 7);
    EXPECT_EQ(parameter.value.type, DataType::Int32);
    // High word first applies when nothing is said; a value in the other order has to name
    // LowFirst, as one of the overlap cases does.
    EXPECT_EQ(parameter.value.wordOrder, WordOrder::HighFirst);
    EXPECT_EQ(parameter.value.scale, 1);
    EXPECT_EQ(parameter.value.offset, 0);
    EXPECT_EQ(parameter.group, ParameterGroup::Other);
    EXPECT_FALSE(parameter.readOnly);
    // Without limits a parameter gets those of its data type, here -2^31 to 2^31 - 1.
    EXPECT_EQ(parameter.minimum, -2147483648.0);
    EXPECT_EQ(parameter.maximum, 2147483647.0);
    EXPECT_EQ(parameter.defaultValue, "-5");
    EXPECT_EQ(parameter.line, 4);
    EXPECT_TRUE(description.measuredValues.empty());
    EXPECT_TRUE(description.diagnostics.empty());
}

} // namespace
