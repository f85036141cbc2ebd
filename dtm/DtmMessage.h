#pragma once

#include <string>
#include <utility>
#include <vector>

namespace calden::pluginframe {

// A message of the DTM texts, named but not yet looked up: its id ("RangeOrder") and the values
// for its markers. The parts of the plug-in frame that have no texts of their own (the
// simulated devices and plant, the project data file) say why something failed this way, and
// whoever shows it looks it up in the language of the moment (DtmTexts::message).
struct DtmMessage {
    // A value for a marker: a text shown as it is, or a parameter id shown by its name. Made
    // from a text implicitly, so that a message reads {"UnknownDevice", {tag}}.
    struct Argument {
        Argument(std::string value) : text(std::move(value)) {}
        Argument(const char* value) : text(value) {}
        static Argument parameterName(std::string id) {
            Argument argument(std::move(id));
            argument.isParameterName = true;
            return argument;
        }
        std::string text;
        bool isParameterName = false;
        friend bool operator==(const Argument&, const Argument&) = default;
    };

    DtmMessage() = default;
    explicit DtmMessage(std::string messageId, std::vector<Argument> values = {},
                        std::string libraryDetail = {})
        : id(std::move(messageId)), arguments(std::move(values)), detail(std::move(libraryDetail)) {
    }

    std::string id;
    std::vector<Argument> arguments;
    // What a library said about the failure in its own words (the XML parser's English
    // reason): shown only after the message, as a detail.
    std::string detail;
    friend bool operator==(const DtmMessage&, const DtmMessage&) = default;
};

} // namespace calden::pluginframe
