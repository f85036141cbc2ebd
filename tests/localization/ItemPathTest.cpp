#include "localization/ItemPath.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace calden
