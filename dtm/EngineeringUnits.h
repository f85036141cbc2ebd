#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calden::pluginframe {

// Converts `value` from one engineering unit to another of the same quantity (pressure: "bar",
// "mbar", "kPa", "MPa", "psi"; temperature: "degC", "degF", "K"; flow: "m3/h", "l/s", "l/min").
// Nothing for an unknown unit or units of different quantities.
std::optional<double> ConvertUnit(double value, std::string_view from, std::string_view to);

// A converted value written for a parameter: as few significant digits as keep it exact to
// about one part in a million, in plain decimal notation ("14.5038", "-17.7778").
std::string FormatConvertedValue(double value);

} // namespace calden::pluginframe
