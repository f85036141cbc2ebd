/*
 * Turns text into settings, both for the start of the program and while it runs. ParseOptions
 * looks each argument up in a table of readers and gathers the results in a SimulatorOptions;
 * RunCommand splits a line into words and acts at once on the simulator or the server. Both share
 * the strict number parser and the fault names, so a value is spelled the same way in either
 * place. Failures come back as text for the user, not as exceptions.
 */
#include "devicesim/SimulatorCommands.h"

#include <charconv>
#include <chrono>
#include <map>
#include <sstream>

namespace calden::devicesim {

namespace {

// Accepts a number only if it takes up the whole text: "12x" stops at the x and is refused, as are
// an empty text, a leading space or plus sign, and a number too large for int. Both limits are
// themselves allowed.
std::optional<int> WholeNumber(std::string_view text, int minimum, int maximum) {
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || number < minimum ||
        number > maximum)
        return std::nullopt;
    return number;
}

// Runs of blanks count as one separator, so an empty or blank line gives no words and ends up as
// an unknown command.
std::vector<std::string> Words(std::string_view line) {
    std::istringstream stream{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

} // namespace

// Names match exactly, in lower case. Fault::Lost has no name here, so neither the command line
// nor a running command can select it.
std::optional<Fault> FaultNamed(std::string_view name) {
    if (name == "none")
        return Fault::None;
    if (name == "slow")
        return Fault::Slow;
    if (name == "silent")
        return Fault::Silent;
    if (name == "drop")
        return Fault::Drop;
    if (name == "garbage")
        return Fault::Garbage;
    return std::nullopt;
}

// The defaults for port, unit id and slow answer are written out here and repeat the initial
// values in SimulatorOptions; change them together. The commands listed at the end are those
// RunCommand knows.
std::string UsageText() {
    return "Usage: calden-device-sim [OPTION]...\n"
           "Serves a simulated device over Modbus TCP on 127.0.0.1.\n"
           "\n"
           "  --description FILE   the device description to serve (default: a generic device)\n"
           "  --port N             the port to listen on, 0 for a free one (default 1502)\n"
           "  --unit N             the unit id answered (default 1)\n"
           "  --fault MODE         slow, silent, drop or garbage\n"
           "  --slow-ms N          how long a slow answer takes (default 500)\n"
           "  --diagnostic NAME    a diagnostic condition that is on (repeatable)\n"
           "  --tag TEXT           the device's tag\n"
           "  --help               show this text and end\n"
           "  --version            show the version and end\n"
           "\n"
           "Prints \"listening on 127.0.0.1:PORT\" once it serves. Commands on standard input,\n"
           "one per line, each answered \"ok\" or \"error: ...\":\n"
           "  fault none|slow|silent|drop|garbage\n"
           "  slow-ms N\n"
           "  set CONDITION on|off\n"
           "  busy N\n";
}

namespace {

// Reads an option's value into the options; false with the reason in `error`.
using OptionReader = bool (*)(const std::string& option, const std::string& value,
                              SimulatorOptions* options, std::string* error);

// Writes the target only on success. A refused value names the option and its range, as in
// "--port: 70000 is no number from 0 to 65535".
bool ReadNumber(const std::string& option, const std::string& value, int minimum, int maximum,
                int* target, std::string* error) {
    const auto whole = WholeNumber(value, minimum, maximum);
    if (!whole) {
        *error = option + ": " + value + " is no number from " + std::to_string(minimum) + " to " +
                 std::to_string(maximum);
        return false;
    }
    *target = *whole;
    return true;
}

// Built on the first call and shared after that. An option that takes a value needs only an entry
// here and a line in UsageText; options without a value are handled in ParseOptions.
const std::map<std::string, OptionReader, std::less<>>& OptionReaders() {
    static const std::map<std::string, OptionReader, std::less<>> readers = {
        {"--description",
         [](const std::string&, const std::string& value, SimulatorOptions* options, std::string*) {
             options->descriptionFile = value;
             return true;
         }},
        {"--port",
         [](const std::string& option, const std::string& value, SimulatorOptions* options,
            std::string* error) {
             return ReadNumber(option, value, 0, 65535, &options->port, error);
         }},
        {"--unit",
         [](const std::string& option, const std::string& value, SimulatorOptions* options,
            std::string* error) {
             return ReadNumber(option, value, 0, 255, &options->unitId, error);
         }},
        {"--slow-ms",
         [](const std::string& option, const std::string& value, SimulatorOptions* options,
            std::string* error) {
             return ReadNumber(option, value, 0, 600000, &options->slowMilliseconds, error);
         }},
        {"--fault",
         [](const std::string&, const std::string& value, SimulatorOptions* options,
            std::string* error) {
             // Unlike the usage text's list, this also takes "none", which is the default anyway.
             const auto fault = FaultNamed(value);
             if (!fault)
                 *error = "--fault: unknown mode " + value;
             else
                 options->fault = *fault;
             return fault.has_value();
         }},
        {"--diagnostic",
         [](const std::string&, const std::string& value, SimulatorOptions* options, std::string*) {
             // Appends, so that the option can be repeated; the other options overwrite, and the
             // last one given counts.
             options->diagnostics.push_back(value);
             return true;
         }},
        {"--tag",
         [](const std::string&, const std::string& value, SimulatorOptions* options, std::string*) {
             options->tag = value;
             return true;
         }},
    };
    return readers;
}

} // namespace

bool ParseOptions(const std::vector<std::string>& arguments, SimulatorOptions* options,
                  std::string* error) {
    // Everything is gathered here first, so the caller's options stay untouched when a later
    // argument turns out to be wrong.
    SimulatorOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // These two take no value and do not end the parsing: an unknown option after --help still
        // makes the whole call fail.
        if (option == "--help" || option == "--version") {
            (option == "--help" ? parsed.help : parsed.version) = true;
            continue;
        }
        const auto reader = OptionReaders().find(option);
        if (reader == OptionReaders().end()) {
            *error = "unknown option " + option;
            return false;
        }
        // Checked before the reader runs, because the step to the next argument below would
        // otherwise go past the end.
        if (i + 1 == arguments.size()) {
            *error = option + " needs a value";
            return false;
        }
        // The increment consumes the value, so the loop does not take it for an option. Whatever
        // follows is the value, even if it begins with dashes: "--tag --help" sets the tag to
        // "--help".
        if (!reader->second(option, arguments[++i], &parsed, error))
            return false;
    }
    *options = std::move(parsed);
    return true;
}

// The number of words is part of each match, so "fault slow now" falls through to the unknown
// command at the end instead of being half obeyed.
std::string RunCommand(std::string_view line, DeviceSimulator& simulator, SimulatorServer& server) {
    const std::vector<std::string> words = Words(line);
    if (words.size() == 2 && words[0] == "fault") {
        const auto fault = FaultNamed(words[1]);
        if (!fault)
            return "error: unknown fault " + words[1];
        // With the default arguments the fault starts at the next request and lasts until another
        // command changes it.
        server.setFault(*fault);
        return "ok";
    }
    // The two commands share their range of 0 to 600000 but not their target: "busy" counts
    // requests and goes to the simulator, "slow-ms" is a time and goes to the server. Setting the
    // time does not switch the slow fault on.
    if (words.size() == 2 && (words[0] == "slow-ms" || words[0] == "busy")) {
        const auto number = WholeNumber(words[1], 0, 600000);
        if (!number)
            return "error: " + words[1] + " is no number";
        if (words[0] == "busy")
            simulator.answerBusy(*number);
        else
            server.setSlowAnswer(std::chrono::milliseconds(*number));
        return "ok";
    }
    // Anything but "on" or "off" in lower case is an unknown command; only a well-formed line gets
    // as far as asking the device whether it has the condition.
    if (words.size() == 3 && words[0] == "set" && (words[2] == "on" || words[2] == "off")) {
        if (!simulator.setCondition(words[1], words[2] == "on"))
            return "error: the device has no condition " + words[1];
        return "ok";
    }
    return "error: unknown command";
}

} // namespace calden::devicesim
