#pragma once

#include <optional>
#include <vector>

#include "modbus/DescriptionRefusal.h"
#include "modbus/DeviceDescription.h"
#include "xml/XmlDocument.h"

namespace calden::modbus {

// Where in the file the parts of a description stand that keep no line of their own, for the
// checks' messages (parameters keep theirs in ParameterDescription::line).
struct SourceLines {
    long description = 0;
    std::vector<long> identity;             // as DeviceDescription::identity
    std::vector<long> measuredValues;       // as DeviceDescription::measuredValues
    std::vector<long> diagnostics;          // as DeviceDescription::diagnostics
    std::vector<std::vector<long>> choices; // per parameter, as its choices
};

// Turns the document element of a description the schema has accepted into `description`.
// Refuses texts without English or with a language twice; everything else is left to
// FindContradiction.
std::optional<Refusal> ReadDescription(const XmlNode& root, DeviceDescription* description,
                                       SourceLines* lines);

} // namespace calden::modbus
