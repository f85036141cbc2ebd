/*
 * Builds the XML texts of the events. Each function fills a document of its own: eventRoot makes
 * the named root, the function appends the children with their attributes, and the root is written
 * out as the returned string, so no state is shared between calls.
 */
#include "dtm/DtmEvents.h"

#include "xml/XmlDocument.h"

namespace calden::pluginframe {

namespace {

// An event document: the root element with its name, ready for the caller's children.
XmlNode eventRoot(XmlDocument& document, std::string_view eventName) {
    XmlNode root = document.createDocumentElement("Event");
    root.setAttribute("name", eventName);
    return root;
}

} // namespace

std::string DtmStateChangedEvent(std::string_view deviceTag, std::string_view state) {
    XmlDocument document;
    // appendElement gives back the new child, so the attributes set next land inside the root.
    XmlNode dtm = eventRoot(document, "DTM_STATE_CHANGED").appendElement("Dtm");
    dtm.setAttribute("name", deviceTag);
    dtm.setAttribute("state", state);
    // Written from the root, as `dtm` is only the inner element.
    return document.documentElement().xml();
}

std::string ActiveXOpenedEvent(std::string_view deviceTag, std::string_view dialogName,
                               std::string_view invokeId) {
    XmlDocument document;
    XmlNode control = eventRoot(document, "ACTIVEX_OPENED").appendElement("ActiveX");
    control.setAttribute("tag", deviceTag);
    XmlNode dialog = control.appendElement("Dialog");
    dialog.setAttribute("name", dialogName);
    dialog.setAttribute("invokeId", invokeId);
    return document.documentElement().xml();
}

std::string ActiveXClosedEvent(std::string_view invokeId) {
    XmlDocument document;
    XmlNode control = eventRoot(document, "ACTIVEX_CLOSED").appendElement("ActiveX");
    control.setAttribute("invokeId", invokeId);
    return document.documentElement().xml();
}

} // namespace calden::pluginframe
