/*
 * Builds the description of a built-in device entirely in code, from a few helpers that fill in
 * the description structs. The parameters come first, laid out over two blocks of holding
 * registers; identity, measured values and diagnostic bits follow. Some parts refer to others by
 * id or position: the range limits and the measured value name the "Unit" parameter, and the tag's
 * registers serve both a parameter and an identity field. Such references have to be kept in step
 * by hand.
 */
#include "devicesim/GenericDevice.h"

#include <utility>

#include "device/DiagnosticConditions.h"

namespace calden::devicesim {

using namespace modbus;

namespace {

LocalizedText Texts(std::string english, std::string german, std::string french) {
    return {{"en", std::move(english)}, {"de", std::move(german)}, {"fr", std::move(french)}};
}

// Leaves the register table at its default; the measured values below set it to Input afterwards.
// Word order, scale and string length matter to a few values, so the rest rely on the defaults
// here.
RegisterValue Holding(std::uint16_t address, DataType type, WordOrder order = WordOrder::HighFirst,
                      double scale = 1, int stringLength = 0) {
    RegisterValue value;
    value.address = address;
    value.type = type;
    value.wordOrder = order;
    value.scale = scale;
    value.stringLength = stringLength;
    return value;
}

// Serves the text parameter "Tag" too, which passes 0 for both limits and gives its length in the
// register value instead.
ParameterDescription Number(std::string id, LocalizedText text, RegisterValue value, double minimum,
                            double maximum, std::string defaultValue,
                            ParameterGroup group = ParameterGroup::Other) {
    ParameterDescription parameter;
    parameter.id = std::move(id);
    parameter.text = std::move(text);
    parameter.value = value;
    parameter.minimum = minimum;
    parameter.maximum = maximum;
    parameter.defaultValue = std::move(defaultValue);
    parameter.group = group;
    return parameter;
}

Choice Option(std::int64_t raw, std::string id, LocalizedText text) {
    Choice choice;
    choice.raw = raw;
    choice.id = std::move(id);
    choice.text = std::move(text);
    return choice;
}

// Goes through Number with limits of 0 and 0, since the list of choices says which raw values
// there are.
ParameterDescription Choices(std::string id, LocalizedText text, RegisterValue value,
                             std::vector<Choice> choices, std::string defaultValue) {
    ParameterDescription parameter =
        Number(std::move(id), std::move(text), value, 0, 0, std::move(defaultValue));
    parameter.choices = std::move(choices);
    return parameter;
}

} // namespace

DeviceDescription GenericDevice() {
    DeviceDescription device;
    device.type = "GenericDevice";
    device.text = Texts("Generic device", "Allgemeines Gerät", "Appareil générique");
    device.measuredVariable = "Value";

    // The raw number is what the register holds and the id is what a default value names:
    // "percent" below selects raw 0.
    const std::vector<Choice> units = {Option(0, "percent", Texts("%", "%", "%")),
                                       Option(1, "bar", Texts("bar", "bar", "bar")),
                                       Option(2, "mbar", Texts("mbar", "mbar", "mbar"))};
    // First block: holding registers 0 to 17.
    device.parameters = {
        Choices("Mode", Texts("Mode", "Betriebsart", "Mode"), Holding(0, DataType::UInt16),
                {Option(0, "Off", Texts("Off", "Aus", "Arrêt")),
                 Option(1, "On", Texts("On", "Ein", "Marche")),
                 Option(2, "Auto", Texts("Automatic", "Automatisch", "Automatique"))},
                "Auto"),
        Number("Offset", Texts("Offset", "Verschiebung", "Décalage"),
               Holding(1, DataType::Int16, WordOrder::HighFirst, 0.1), -100, 100, "0.0"),
        Number("Counter", Texts("Counter", "Zähler", "Compteur"), Holding(2, DataType::UInt32), 0,
               4000000000.0, "0"),
        Number("Limit", Texts("Limit", "Grenze", "Limite"),
               Holding(4, DataType::Int32, WordOrder::LowFirst, 0.01), -1000000, 1000000, "-12.50"),
        Number("Gain", Texts("Gain", "Verstärkung", "Gain"), Holding(6, DataType::Float32), -1000,
               1000, "1"),
        Number("Damping", Texts("Damping", "Dämpfung", "Amortissement"),
               Holding(8, DataType::Float32, WordOrder::LowFirst), 0, 60, "2.5",
               ParameterGroup::Damping),
        Number("Tag", Texts("Tag", "Messstellenkennzeichen", "Repère"),
               Holding(10, DataType::String, WordOrder::HighFirst, 1, 8), 0, 0, "GENERIC"),
        // Second block, after a gap: holding registers 20 to 25.
        Number("RangeLower", Texts("Lower range value", "Messanfang", "Début d'échelle"),
               Holding(20, DataType::Float32), -1000, 1000, "0", ParameterGroup::Range),
        Number("RangeUpper", Texts("Upper range value", "Messende", "Fin d'échelle"),
               Holding(22, DataType::Float32), -1000, 1000, "100", ParameterGroup::Range),
        Choices("Unit", Texts("Unit", "Einheit", "Unité"), Holding(24, DataType::UInt16), units,
                "percent"),
        Number("Address", Texts("Device address", "Geräteadresse", "Adresse"),
               Holding(25, DataType::UInt16), 1, 247, "1"),
    };
    // These indexes count positions in the list above: 7 is RangeLower, 8 is RangeUpper and 10 is
    // Address. A parameter inserted or removed before them shifts the positions, so the indexes
    // must change with it.
    device.parameters[7].unitParameter = "Unit";
    device.parameters[8].unitParameter = "Unit";
    device.parameters[10].readOnly = true;

    // The empty optional takes the place of a fixed text: this field is read from its register,
    // whereas Manufacturer and Model below carry their text and an empty register value.
    IdentityField serial{"SerialNumber", std::nullopt, Holding(100, DataType::UInt32)};
    IdentityField firmware{"FirmwareRevision", std::nullopt,
                           Holding(102, DataType::String, WordOrder::HighFirst, 1, 4)};
    // The same registers as the parameter "Tag", 10 to 17, so both must change together if the tag
    // moves or changes its length.
    IdentityField tag{"Tag", std::nullopt,
                      Holding(10, DataType::String, WordOrder::HighFirst, 1, 8)};
    device.identity = {{"Manufacturer", std::string("Calden"), {}},
                       {"Model", std::string("Generic"), {}},
                       serial,
                       firmware,
                       tag};

    MeasuredValueDescription value;
    value.id = "Value";
    value.text = Texts("Value", "Messwert", "Valeur");
    // Input registers are a table of their own, so address 0 here does not clash with the
    // parameter "Mode" at holding register 0.
    value.value = Holding(0, DataType::Float32);
    value.value.table = RegisterTable::Input;
    value.unitParameter = "Unit";
    MeasuredValueDescription temperature;
    temperature.id = "Temperature";
    temperature.text =
        Texts("Electronics temperature", "Elektroniktemperatur", "Température de l'électronique");
    // The value before is a 32-bit float in input registers 0 and 1, so this one starts at 2.
    temperature.value = Holding(2, DataType::Int16, WordOrder::HighFirst, 0.1);
    temperature.value.table = RegisterTable::Input;
    temperature.unit = "degC";
    device.measuredValues = {value, temperature};

    // Bits are numbered in the order of kDiagnosticConditions, the first condition getting bit 0
    // and the second bit 1. Reordering that table therefore moves the bits a client sees.
    int bit = 0;
    for (const DiagnosticConditionInfo& condition : kDiagnosticConditions)
        device.diagnostics.push_back({std::string(condition.id), 10, bit++});
    return device;
}

} // namespace calden::devicesim
