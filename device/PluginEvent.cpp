/*
 * Turns one XML event text into a PluginEvent: the root's name attribute picks the event, and just
 * the elements that event uses are read.
 */
#include "device/PluginEvent.h"

#include <optional>

#include "xml/XmlHelpers.h"

namespace calden {

namespace {

std::string attributeOf(const XmlNode& node, const char* name) {
    return node.isNull() ? std::string() : node.attribute(name).value_or("");
}

// The first child, passing over white space between elements as event senders indent them.
XmlNode firstChild(const XmlNode& node) {
    XmlNode child;
    // The path takes node() and not *, so a leading text such as "abc" is returned as the first
    // child instead of being passed over for the element behind it. ACTIVEX_OPENED relies on this
    // to tell the two apart.
    if (!node.isNull())
        node.selectSingleNode("node()[not(self::text() and normalize-space() = '')][1]", &child);
    return child;
}

} // namespace

PluginEvent ParsePluginEvent(std::string_view eventXml) {
    PluginEvent event;
    const std::optional<XmlDocument> document = LoadDomDocumentFromXml(eventXml);
    if (!document)
        return event;
    const XmlNode root = document->documentElement();
    const std::string name = attributeOf(root, "name");
    if (name == "DTM_STATE_CHANGED") {
        XmlNode dtm;
        root.selectSingleNode("*[local-name() = 'Dtm'][1]", &dtm);
        event.kind = PluginEvent::Kind::DtmStateChanged;
        event.deviceTag = attributeOf(dtm, "name");
        event.state = attributeOf(dtm, "state");
    } else if (name == "ACTIVEX_OPENED") {
        const XmlNode control = firstChild(root);
        event.kind = PluginEvent::Kind::ActiveXOpened;
        // An element has no node value of its own.
        event.fromElement = !control.isNull() && control.nodeValue().type() == VariantType::Null;
        // When the first child is no element the kind is still ActiveXOpened but tag, name and
        // invokeId stay empty, so fromElement is what tells this from an element lacking those
        // attributes.
        if (event.fromElement) {
            const XmlNode dialog = firstChild(control);
            event.deviceTag = attributeOf(control, "tag");
            event.dialogName = attributeOf(dialog, "name");
            event.invokeId = attributeOf(dialog, "invokeId");
        }
    } else if (name == "ACTIVEX_CLOSED") {
        event.kind = PluginEvent::Kind::ActiveXClosed;
        event.invokeId = attributeOf(firstChild(root), "invokeId");
    }
    return event;
}

} // namespace calden
