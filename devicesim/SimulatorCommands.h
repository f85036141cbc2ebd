#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicesim/DeviceSimulator.h"
#include "devicesim/SimulatorServer.h"

namespace calden::devicesim {

// "none", "slow", "silent", "drop", "garbage".
std::optional<Fault> FaultNamed(std::string_view name);

// What the program is started with.
struct SimulatorOptions {
    std::string descriptionFile; // empty: the generic device
    int port = 1502;
    int unitId = 1;
    Fault fault = Fault::None;
    int slowMilliseconds = 500;
    std::vector<std::string> diagnostics;
    std::string tag = "SIM-1";
    bool help = false;
    bool version = false;
};

// Reads the command line (without the program's name); false with the reason in `error`.
bool ParseOptions(const std::vector<std::string>& arguments, SimulatorOptions* options,
                  std::string* error);

std::string UsageText();

// Carries out one command line of the running program's standard input and says how it went
// ("ok", or "error: " and why):
//   fault none|slow|silent|drop|garbage
//   slow-ms N
//   set CONDITION on|off
//   busy N          answer the next N requests "busy"
std::string RunCommand(std::string_view line, DeviceSimulator& simulator, SimulatorServer& server);

} // namespace calden::devicesim
