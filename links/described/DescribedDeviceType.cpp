/*
 * Turns a Modbus device description into a DeviceType and hands the description's texts to
 * DtmTexts. The two functions do not call each other; they meet in the ids, since the DeviceType
 * carries only ids for its parameters and choices and the texts are added under those same ids.
 */
#include "links/described/DescribedDeviceType.h"

namespace calden::pluginframe {

namespace {

ParameterDefinition::Group groupOf(modbus::ParameterGroup group) {
    switch (group) {
    case modbus::ParameterGroup::Range:
        return ParameterDefinition::Group::Range;
    case modbus::ParameterGroup::Output:
        return ParameterDefinition::Group::Output;
    case modbus::ParameterGroup::Damping:
        return ParameterDefinition::Group::Damping;
    case modbus::ParameterGroup::Other:
        return ParameterDefinition::Group::Other;
    }
    // For a value outside the enumerators. The switch has no default, so a compiler can warn when
    // a group is added.
    return ParameterDefinition::Group::Other;
}

} // namespace

DeviceType DescribedDeviceType(const modbus::DeviceDescription& description) {
    DeviceType type;
    type.id = description.type;
    type.measuredVariable = description.measuredVariable;
    type.rangeLower = description.rangeLower;
    type.rangeUpper = description.rangeUpper;
    for (const modbus::ParameterDescription& parameter : description.parameters) {
        // A text the device keeps (a tag, a message) is shown as it is, not edited in the form.
        if (parameter.value.type == modbus::DataType::String)
            continue;
        ParameterDefinition definition;
        definition.name = parameter.id;
        // Having choices is what makes an enumeration, whatever numeric type the device stores it
        // as.
        definition.kind = parameter.choices.empty() ? ParameterDefinition::Kind::Number
                                                    : ParameterDefinition::Kind::Enumeration;
        definition.minimum = parameter.minimum;
        definition.maximum = parameter.maximum;
        for (const modbus::Choice& choice : parameter.choices)
            definition.choices.push_back(choice.id);
        definition.defaultValue = parameter.defaultValue;
        definition.group = groupOf(parameter.group);
        definition.inMeasuringUnit = !parameter.unitParameter.empty();
        definition.unit = parameter.unit;
        definition.readOnly = parameter.readOnly;
        // The first parameter kept that names a unit parameter settles it for the whole type;
        // later ones do not change it.
        if (definition.inMeasuringUnit && type.unitParameter.empty())
            type.unitParameter = parameter.unitParameter;
        type.parameters.push_back(std::move(definition));
    }
    // Waits for the loop to settle unitParameter. A choice without a factor gets no scale, and if
    // the parameter is not found the list stays empty.
    if (const modbus::ParameterDescription* unit = description.findParameter(type.unitParameter))
        for (const modbus::Choice& choice : unit->choices)
            if (choice.factor)
                type.unitScales.push_back({choice.id, *choice.factor, choice.offset});
    return type;
}

// Covers the text parameters too, which DescribedDeviceType leaves out. Choice texts go in
// together with their parameter's id, as choices are listed per parameter.
void AddDescribedTexts(const modbus::DeviceDescription& description, DtmTexts& texts) {
    texts.addDescribedName(description.type, description.text);
    for (const modbus::ParameterDescription& parameter : description.parameters) {
        texts.addDescribedName(parameter.id, parameter.text);
        for (const modbus::Choice& choice : parameter.choices)
            texts.addDescribedChoice(parameter.id, choice.id, choice.text);
    }
    for (const modbus::MeasuredValueDescription& value : description.measuredValues)
        texts.addDescribedName(value.id, value.text);
}

} // namespace calden::pluginframe
