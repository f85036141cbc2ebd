#pragma once

#include <string>
#include <vector>

namespace calden {

// The switches the program takes: "/" or "-" followed by a name in any case; "Version" and
// "Help" also after the double dash of other command line tools ("--version"). Anything else on
// the command line is ignored.
struct CommandLine {
    bool embedding = false;        // "Embedding": started to serve a client
    bool automation = false;       // "Automation": started by an automation client
    bool registerServer = false;   // "Register" or "Regserver"
    bool unregisterServer = false; // "Unregister" or "Unregserver"
    bool version = false;          // "Version": print the version, then end
    bool help = false;             // "Help", "h" or "?": print the usage, then end

    static CommandLine Parse(const std::vector<std::string>& arguments);
};

} // namespace calden
