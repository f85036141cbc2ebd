#pragma once

#include <string>
#include <string_view>

namespace calden {

// An event of the plug-in frame, read from its text. The root element carries the event's name;
// what else is read depends on it. A missing element or attribute reads as the empty text.
struct PluginEvent {
    enum class Kind {
        Other,           // a text that does not parse, no name, or a name without meaning here
        DtmStateChanged, // "DTM_STATE_CHANGED"
        ActiveXOpened,   // "ACTIVEX_OPENED"
        ActiveXClosed,   // "ACTIVEX_CLOSED"
    };
    Kind kind = Kind::Other;
    // DtmStateChanged: the first child element named Dtm, attributes name and state.
    std::string deviceTag;
    std::string state;
    // ActiveXOpened: the root's first child (which must be an element: `fromElement`), its
    // attribute tag as `deviceTag`, and that child's first child, attributes name and invokeId.
    bool fromElement = false;
    std::string dialogName;
    // ActiveXOpened and ActiveXClosed (attribute invokeId of the root's first child).
    std::string invokeId;
};

// Parses an event text as outside input: no entities fetched, no network.
PluginEvent ParsePluginEvent(std::string_view eventXml);

} // namespace calden
