/*
 * Pins the event texts character by character and shows that a tag made of markup comes back as
 * one attribute value.
 */
#include "dtm/DtmEvents.h"

#include <gtest/gtest.h>

#include "xml/XmlDocument.h"

namespace calden::pluginframe {
namespace {

TEST(DtmEvents, TextsHaveTheExactFormat) {
    EXPECT_EQ(DtmStateChangedEvent("PT-101", dtm_state::kOnline),
              R"(<Event name="DTM_STATE_CHANGED"><Dtm name="PT-101" state="online"/></Event>)");
    EXPECT_EQ(ActiveXOpenedEvent("PT-101", "OnlineValues", "7"),
              R"(<Event name="ACTIVEX_OPENED"><ActiveX tag="PT-101">)"
              R"(<Dialog name="OnlineValues" invokeId="7"/></ActiveX></Event>)");
    EXPECT_EQ(ActiveXClosedEvent("7"),
              R"(<Event name="ACTIVEX_CLOSED"><ActiveX invokeId="7"/></Event>)");
}

TEST(DtmEvents, HostileValuesStayValues) {
    // Put in unescaped, this would end the name after A and add a second Dtm, B, that is online.
    // The text would still load, so the count of Dtm elements below is what tells the two apart.
    const std::string tag = R"(A"/><Dtm name="B" state="online"/><x y=")";
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(DtmStateChangedEvent(tag, "configured")));
    XmlNodeList dtms;
    document.selectNodes("/Event/Dtm", &dtms);
    ASSERT_EQ(dtms.length(), 1U);
    EXPECT_EQ(dtms.item(0).attribute("name"), tag);
    EXPECT_EQ(dtms.item(0).attribute("state"), "configured");
}

} // namespace
} // namespace calden::pluginframe
