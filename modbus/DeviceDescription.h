#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calden::modbus {

// Texts a description brings along, by language code ("en", "de", "fr"). English is always
// there; a language without its own text shows the English one.
using LocalizedText = std::map<std::string, std::string, std::less<>>;

// How a value lies in the device's 16-bit registers.
enum class DataType { Int16, UInt16, Int32, UInt32, Float32, String };
// For 32-bit values: whether the register at the lower address holds the high word (the
// protocol's own order, "HighFirst") or the low word ("LowFirst").
enum class WordOrder { HighFirst, LowFirst };
// Which table of the device a value is read from.
enum class RegisterTable { Holding, Input };

// Registers a value takes: 1 for 16-bit types, 2 for 32-bit ones, the length for strings.
int RegisterCount(DataType type, int stringLength);

// Where and how one value is kept in the device.
struct RegisterValue {
    RegisterTable table = RegisterTable::Holding;
    std::uint16_t address = 0; // protocol address, from 0
    DataType type = DataType::UInt16;
    WordOrder wordOrder = WordOrder::HighFirst;
    int stringLength = 0; // registers of a string (two characters each)
    // The value the set holds is raw * scale + offset (numbers only).
    double scale = 1;
    double offset = 0;
    int registerCount() const { return RegisterCount(type, stringLength); }
};

// A value an enumerated parameter may take: the number in its register, the choice's id as
// the parameter set keeps it ("bar"), and its texts.
struct Choice {
    std::int64_t raw = 0;
    std::string id;
    LocalizedText text;
    // A unit among the choices of a unit parameter: a value in it is value * factor + offset
    // in the common base of all its choices. Nothing: the unit converts as the program knows
    // it ("bar", "degC", ...), if it does.
    std::optional<double> factor;
    double offset = 0;
};

// Groups of the parameter form (as ParameterDefinition::Group of the plug-in frame).
enum class ParameterGroup { Range, Output, Damping, Other };

// A parameter of the device: a holding register (or several), a number or a choice.
struct ParameterDescription {
    std::string id; // as the parameter set names it ("RangeUpper")
    LocalizedText text;
    RegisterValue value;
    std::vector<Choice> choices; // empty: a number
    double minimum = 0;          // numbers: the valid range, in the set's terms (after scale)
    double maximum = 0;
    std::string defaultValue; // as the set writes it (a number's text, or a choice's id)
    std::string unit;         // a number's fixed unit id ("mA"), or empty
    // A number given in the unit that another parameter chooses (the measuring range's ends
    // follow the unit parameter); its limits are in that parameter's first choice.
    std::string unitParameter;
    bool readOnly = false;
    ParameterGroup group = ParameterGroup::Other;
    // Where the description said this (for messages about the device's answers).
    int line = 0;
};

// A measured value the device reports in its input registers.
struct MeasuredValueDescription {
    std::string id; // "Pressure"
    LocalizedText text;
    RegisterValue value;       // table Input
    std::string unit;          // a fixed unit id, or empty
    std::string unitParameter; // or the unit chosen by this parameter
};

// A condition the device reports as one bit of an input register.
struct DiagnosticBit {
    // A condition's id (device/DiagnosticConditions.h): "SensorFault", ..., "WriteProtected".
    std::string condition;
    std::uint16_t address = 0; // input register
    int bit = 0;               // 0 is the least significant
};

// What the device says of itself: each field either fixed by the description (from the
// device's manual) or read from registers.
struct IdentityField {
    std::string id; // "Manufacturer", "Model", "SerialNumber", "HardwareRevision",
                    // "FirmwareRevision", "Tag", "Descriptor", "Message", "LastConfigured"
    std::optional<std::string> fixed;
    RegisterValue value; // when not fixed
};

// A device description file: a device type described by its register map.
struct DeviceDescription {
    std::string type; // the device type the project names ("PressureTransmitter")
    LocalizedText text;
    std::string measuredVariable; // id of the primary measured value: trend, loop current
    // The parameters that hold the ends of the measuring range.
    std::string rangeLower = "RangeLower";
    std::string rangeUpper = "RangeUpper";
    std::vector<IdentityField> identity;
    std::vector<ParameterDescription> parameters; // in the form's order
    std::vector<MeasuredValueDescription> measuredValues;
    std::vector<DiagnosticBit> diagnostics;

    const ParameterDescription* findParameter(std::string_view id) const;
    const MeasuredValueDescription* findMeasuredValue(std::string_view id) const;
};

// Why a description was refused: where, and what is wrong, as data (the plug-in frame looks
// the reason up among the DTM messages of the translation files and shows it in the user's
// language).
struct DescriptionError {
    std::string file;
    int line = 0;         // 0 when the file as a whole is the matter (missing, unreadable)
    std::string reasonId; // a DTM message id ("DescriptionOverlap")
    std::vector<std::string> arguments; // values for its markers
    std::string detail; // what a library said in its own (English) words, shown only as a detail
};

// Reads and checks a device description file (safe XML loader: no entities from outside, no
// network). False, with `error` filled, for a file that does not load, does not follow the
// schema or contradicts itself (overlapping registers, a default outside its range, ...);
// `description` is then left as it was.
bool LoadDeviceDescription(const std::string& path, DeviceDescription* description,
                           DescriptionError* error);

} // namespace calden::modbus
