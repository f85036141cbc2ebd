#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace calden {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
    CommandLine result;
    for (const std::string& argument : arguments) {
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
            continue;
        const std::string name = lowerCase(argument.substr(1));
        if (name == "embedding")
            result.embedding = true;
        else if (name == "automation")
            result.automation = true;
        else if (name == "register" || name == "regserver")
            result.registerServer = true;
        else if (name == "unregister" || name == "unregserver")
            result.unregisterServer = true;
    }
    return result;
}

} // namespace calden
