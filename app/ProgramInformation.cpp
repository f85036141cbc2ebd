/*
 * Builds the texts that a run prints instead of opening its window, and decides from the parsed
 * command line which one applies. InformationToPrint hands back one finished string or none;
 * nothing here writes to a stream or ends the program, so both are left to the caller. The
 * functions share no state and need no order of calls.
 */
#include "app/ProgramInformation.h"

namespace calden {

// The std::string has to come first, so that each + appends to a string; a version of "1.2" gives
// "calden 1.2" and a line break.
std::string VersionText() {
    return std::string("calden ") + CALDEN_VERSION + "\n";
}

// The raw literal is returned as it stands: its line breaks and indentation are the output.
// Switches, paths and defaults in it are plain text, so a change to any of them elsewhere must be
// repeated here by hand.
std::string UsageText() {
    // Kept within 80 columns: it is read in terminals and turned into the manual page.
    return R"(Usage: calden [SWITCH]...
Configure measuring field devices. Calden keeps a catalogue of device projects,
opens a project and connects its device, loads, changes, stores and prints the
device parameters, and shows its texts in the chosen language.

Switches begin with "/" or "-" and are read in any case: -RegServer, /regserver
and -REGSERVER are the same. --version and --help may also begin with "--".
Other arguments are ignored.
Without a switch Calden refreshes its registration for other programs and opens
its window.

  -Embedding                  started by the session bus to serve another
                              program; opens the window as usual
  -Automation                 started by an automation client; the window
                              stays open while the client holds it
  -RegServer, -Register       write the registration for other programs, then
                              end (no display needed); status 1, with the
                              reason, when a part of it cannot be written
  -UnregServer, -Unregister   remove that registration, then end (no display
                              needed); status 1 as for -RegServer
  -Version, --version         print the version, then end
  -Help, --help, -h, -?       print this help, then end

Settings files:
  machine   calden/machine.reg in the first directory of $XDG_CONFIG_DIRS that
            holds one (default /etc/xdg/calden/machine.reg): where the project
            catalogue, the translations and the help are; only read
  user      $XDG_CONFIG_HOME/calden/user.reg
            (default ~/.config/calden/user.reg): language and current project
  classes   $XDG_DATA_HOME/calden/classes.reg
            (default ~/.local/share/calden/classes.reg): the registration

Environment:
  CALDEN_SIMULATED_PLANT   the file in which the simulated field devices keep
                           their state between runs (default
                           $XDG_DATA_HOME/calden/simulated-plant.xml)
)";
}

std::optional<std::string> InformationToPrint(const CommandLine& line) {
    if (line.help)
        return UsageText();
    if (line.version)
        return VersionText();
    // An empty optional, not an empty string, tells the caller to go on.
    return std::nullopt;
}

} // namespace calden
