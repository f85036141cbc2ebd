#pragma once

#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace calden {

// "calden <version>" and a line break: what "--version" prints.
std::string VersionText();
// The usage: what the program is, its switches, the settings files it reads and its
// environment variable. What "--help" prints.
std::string UsageText();
// What a run with `line` prints before it ends without a window, or none when it goes on.
// Help comes first when both are asked for.
std::optional<std::string> InformationToPrint(const CommandLine& line);

} // namespace calden
