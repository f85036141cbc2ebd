#pragma once

#include <optional>
#include <string>

#include "modbus/DescriptionReader.h"

namespace calden::modbus {

// What a schema cannot say about a description: registers of two values overlapping, values
// passing the last address, defaults and limits that contradict the data type or each other,
// ids given twice, references to parameters or measured values that are not there, diagnostic
// bits outside a register or of unknown conditions. The first contradiction found, or none.
std::optional<Refusal> FindContradiction(const DeviceDescription& description,
                                         const SourceLines& lines);

// The diagnostic conditions a description may name (device/DiagnosticConditions.h).
bool IsKnownCondition(std::string_view condition);

// A number as a refusal names it: the shortest text that reads back the same, with a point.
std::string FormatNumber(double value);

} // namespace calden::modbus
