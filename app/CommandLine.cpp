/*
 * Turns the argument list into a set of flags, without regard to letter case or order. Repeated
 * switches change nothing, and contradictory ones are both set, which leaves the choice to the
 * caller.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace calden {

namespace {

std::string lowerCase(std::string text) {
    // tolower is defined only for unsigned char values and EOF, hence the parameter type.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine result;
    for (const std::string& argument : arguments) {
        // The length test comes first: it skips a lone "-" and keeps argument[0] and argument[1]
        // within the text.
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
            continue;
        // "--version" and "--help" as other command line tools spell them; only these two.
        if (argument.starts_with("--")) {
            // "--Version" becomes "version" here, while "--register" matches neither name and sets
            // nothing.
            const std::string name = lowerCase(argument.substr(2));
            result.version = result.version || name == "version";
            result.help = result.help || name == "help";
            continue;
        }
        const std::string name = lowerCase(argument.substr(1));
        if (name == "embedding")
            result.embedding = true;
        else if (name == "automation")
            result.automation = true;
        else if (name == "register" || name == "regserver")
            result.registerServer = true;
        else if (name == "unregister" || name == "unregserver")
            result.unregisterServer = true;
        else if (name == "version")
            result.version = true;
        else if (name == "help" || name == "h" || name == "?")
            result.help = true;
    }
    return result;
}

} // namespace calden
