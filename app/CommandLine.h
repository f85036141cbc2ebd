#pragma once

#include <string>
#include <vector>

namespace calden {

// The switches the program takes: "/" or "-" followed by a name in any case. Anything else on
// the command line is ignored.
struct CommandLine {
    bool embedding = false;        // "Embedding": started to serve a client
    bool automation = false;       // "Automation": started by an automation client
    bool registerServer = false;   // "Register" or "Regserver"
    bool unregisterServer = false; // "Unregister" or "Unregserver"

    static CommandLine Parse(const std::vector<std::string>& arguments);
};

} // namespace calden
