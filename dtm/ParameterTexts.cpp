/*
 * Turns the parameters, units and addresses of a device into the text a user reads, without
 * changing the stored values. A value's path depends on the type: a parameter it defines is
 * validated first, then shown as a translated choice or a localized number, while one it does not
 * define takes a separate route with no limits to check. Units that follow the measuring unit are
 * looked up in the parameter set itself, so callers pass the whole set a parameter belongs to, not
 * just the one entry.
 */
#include "dtm/ParameterTexts.h"

#include <algorithm>

#include "dtm/DeviceType.h"
#include "dtm/FormNumbers.h"

namespace calden::pluginframe {

// The result points into `set`, so it holds only as long as the vector lives and is not changed.
// Null means the name is absent; of duplicates, the first is found.
const DeviceParameter* FindParameter(const std::vector<DeviceParameter>& set,
                                     std::string_view name) {
    const auto found = std::find_if(set.begin(), set.end(),
                                    [&](const DeviceParameter& p) { return p.name == name; });
    return found == set.end() ? nullptr : &*found;
}

std::string ShownUndefinedValue(const DeviceType& type, const DeviceParameter& parameter,
                                const DtmTexts& texts) {
    const auto shown =
        std::find_if(type.shownParameters.begin(), type.shownParameters.end(),
                     [&](const ParameterDefinition& d) { return d.name == parameter.name; });
    const ParameterDefinition* definition = shown == type.shownParameters.end() ? nullptr : &*shown;
    // Parsing only decides whether the text is a number; the result is dropped and the text itself
    // is localized, so "2.50" keeps its last zero and becomes "2,50" in German.
    double number = 0;
    if (definition != nullptr && definition->kind == ParameterDefinition::Kind::Number &&
        ParseParameterNumber(parameter.value, &number))
        return FormNumbers(texts.conventions()).toScreen(parameter.value).toStdString();
    // A choice the texts know (else the choice's id itself, the value as it is).
    if (definition == nullptr || std::find(definition->choices.begin(), definition->choices.end(),
                                           parameter.value) != definition->choices.end())
        return texts.choice(parameter.name, parameter.value);
    return parameter.value;
}

std::string ShownParameterValue(const DeviceType& type, const std::vector<DeviceParameter>& set,
                                const DeviceParameter& parameter, const DtmTexts& texts) {
    const ParameterDefinition* definition = type.find(parameter.name);
    if (definition == nullptr)
        return ShownUndefinedValue(type, parameter, texts);
    // Limits can depend on the unit in use, so the set's own unit goes into the check; a set
    // without one is checked with an empty unit.
    const DeviceParameter* unit = FindParameter(set, type.unitParameter);
    if (!IsValidParameterValue(*definition, parameter.value, type,
                               unit == nullptr ? std::string_view() : unit->value))
        return parameter.value;
    if (definition->kind == ParameterDefinition::Kind::Enumeration)
        return texts.choice(parameter.name, parameter.value);
    return FormNumbers(texts.conventions()).toScreen(parameter.value).toStdString();
}

std::string ParameterUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                          std::string_view name) {
    const ParameterDefinition* definition = type.find(name);
    if (definition == nullptr)
        return {};
    if (!definition->inMeasuringUnit)
        return definition->unit;
    // This gives the id of the chosen unit as the set stores it, not its display text;
    // ShownParameterUnit translates it.
    const DeviceParameter* unit = FindParameter(set, type.unitParameter);
    return unit == nullptr ? std::string() : unit->value;
}

std::string ShownParameterUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                               std::string_view name, const DtmTexts& texts) {
    const std::string unit = ParameterUnit(type, set, name);
    const ParameterDefinition* definition = type.find(name);
    // A fixed unit is shown by its symbol, which every language writes alike.
    if (unit.empty() || definition == nullptr || !definition->inMeasuringUnit)
        return unit;
    // The unit is itself a choice of the unit parameter, so its text is looked up under that
    // parameter's name, not under `name`.
    return texts.choice(type.unitParameter, unit);
}

std::string ShownAddress(std::uint32_t address, const std::optional<DeviceConnection>& connection,
                         const DtmTexts& texts) {
    // Without a connection the number is the whole address, written without digit groups in every
    // language; with one, `address` is not used.
    if (!connection)
        return std::to_string(address);
    // The visitor accepts only the connection type named here, so another alternative in the
    // variant stops the build until it gets a text of its own.
    return std::visit(
        [&](const ModbusTcpConnection& modbus) {
            // Host and port form one argument and the unit id the second, e.g. "plc:502" and "1".
            return texts.message("ModbusAddress", {modbus.host + ":" + std::to_string(modbus.port),
                                                   std::to_string(modbus.unitId)});
        },
        *connection);
}

std::string ShownAddress(const ProjectDevice& device, const DtmTexts& texts) {
    return ShownAddress(device.address, device.connection, texts);
}

// Value and unit are both taken from the same `set` and joined by one space; a parameter without a
// unit gives its value alone, with no trailing space.
std::string ShownValueWithUnit(const DeviceType& type, const std::vector<DeviceParameter>& set,
                               const DeviceParameter& parameter, const DtmTexts& texts) {
    const std::string value = ShownParameterValue(type, set, parameter, texts);
    const std::string unit = ShownParameterUnit(type, set, parameter.name, texts);
    // A value that is not valid is shown as written, without claiming a unit for it.
    if (unit.empty() ||
        value != FormNumbers(texts.conventions()).toScreen(parameter.value).toStdString())
        return value;
    return value + " " + unit;
}

} // namespace calden::pluginframe
