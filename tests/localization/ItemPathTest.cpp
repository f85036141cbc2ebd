#include "localization/ItemPath.h"

#include <string>

#include <gtest/gtest.h>

#include "xml/XmlDocument.h"

namespace calden {
namespace {

TEST(ItemPath, TakesTheFormsOfTheSystemsOwnPathsOnly) {
    struct Case {
        const char* path;
        bool plain;
    };
    const Case cases[] = {
        {"localization/general/languages/language[@lcid]", true},
        {R"(localization/ActiveXList/ActiveX[@classname="MainWindow"]/Title)", true},
        {R"(localization/ActiveXList/ActiveX[@classname="MainWindow"]/Menu[@name = "Main"]/Menu[@position = "2,1"]/Text)",
         true},
        {R"(localization/UserMessages/Message[@resId="102"])", true},
        {"localization/DTM/ParameterList/Parameter[@id='Damping']", true},
        {"/localization/DTM/EnumerationList/Enumeration[@parId='Damping'][@id='On']/locale", true},
        {"localization/Überblick/Text-2.x_y", true},
        {R"(localization/Text[@name="a]b/c'd"])", true},
        {"", false},
        {"/", false},
        {"//locale", false},
        {"localization//locale", false},
        {"localization/*", false},
        {"localization/..", false},
        {"localization/@code", false},
        {"localization/Message[1]", false},
        {"localization/Message[@id]extra", false},
        {"localization/Message[@id = 'a' or 1]", false},
        {"localization/Message[@id = 'a']]", false},
        {"localization/Message[@id = \"a']", false},
        {"localization/Message[id = 'a']", false},
        {"localization | //Message", false},
        {"count(//*)", false},
        {"x:localization", false},
        {"localization/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsPlainItemPath(c.path), c.plain);
    }
}

// A path of the system's form selects, without XPath, the node that XPath selects: names and
// attributes outside any namespace, every test of a step, the first node in document order.
TEST(ItemPath, SelectsWithoutXPathWhatXPathSelects) {
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(R"(<r xmlns:p="urn:p">
      <a id="1" k="x"><b>one</b></a>
      <a id="2"><b n="v">two</b><b n="w">three</b></a>
      <a id="3" k="x"><b>four</b></a>
      <p:a id="4"/><a p:id="5"/>
      <c xmlns="urn:d"><b/></c>
      <a id="&amp;6" k=""/>
    </r>)"));
    const char* const paths[] = {
        "r/a",
        "/r/a/b",
        "r/a[@k]/b",
        "r/a[@k][@id='3']/b",
        "r/a[@k][@k][@id=\"1\"]",
        R"(r/a[ @id = "2" ]/b[@n="w"])",
        "r/a[@id='4']",
        "r/a[@id='5']",
        "r/c/b",
        "r/a[@id='&6']",
        "r/a[@k='']",
        "r/a[@id='']",
        "r/a/b[@n]",
        "a",
        "r/missing/b",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        XmlNode expected;
        ASSERT_TRUE(Succeeded(document.selectSingleNode(path, &expected)));
        const auto steps = ParseItemPath(path);
        ASSERT_TRUE(steps);
        XmlNode found;
        const StepSelection selection =
            SelectByChildSteps(document.node(), *steps, std::size_t{1} << 20, &found);
        EXPECT_EQ(selection, expected ? StepSelection::Found : StepSelection::NotFound);
        EXPECT_TRUE(found == expected);
    }
    EXPECT_FALSE(ParseItemPath("r/a[1]"));
}

// Every node and every test of a step counts against the budget, so that a path of many tests
// on a large document stops where the budget ends, while the same path finds an early match.
TEST(ItemPath, ASelectionStopsAtItsBudget) {
    std::string xml = "<r>";
    for (int index = 0; index < 1000; ++index)
        xml += "<e a=\"1\" b=\"" + std::to_string(index) + "\"/>";
    xml += "</r>";
    XmlDocument document;
    ASSERT_TRUE(document.loadXml(xml));
    std::string tests;
    for (int index = 0; index < 1000; ++index)
        tests += "[@a]";
    XmlNode found;
    // Each of the 1000 elements passes 1000 tests before the last one fails it.
    const auto late = ParseItemPath("r/e" + tests + "[@b='999']/f");
    ASSERT_TRUE(late);
    EXPECT_EQ(SelectByChildSteps(document.node(), *late, 1'000'000, &found),
              StepSelection::OverBudget);
    EXPECT_EQ(SelectByChildSteps(document.node(), *late, 10'000'000, &found),
              StepSelection::NotFound);
    const auto early = ParseItemPath("r/e" + tests);
    ASSERT_TRUE(early);
    EXPECT_EQ(SelectByChildSteps(document.node(), *early, 10'000, &found), StepSelection::Found);
}

} // namespace
} // namespace calden
