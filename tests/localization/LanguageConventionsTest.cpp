// What a translation file says of its language: its singular counts, read from a list that may
// be missing or damaged, and its locale, read from its code.

#include "localization/LanguageConventions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(LanguageConventions, SingularCountsComeFromTheListAndStayWithOneWhenItIsUnreadable) {
    const struct {
        const char* list;
        std::vector<std::uint64_t> singular; // among 0, 1, 2, 21
    } cases[] = {
        {"1", {1}},
        {"0 1", {0, 1}},
        {" 1  21 ", {1, 21}},
        {"", {1}},
        {"1 one", {1}},
        {"-1", {1}},
        {"99999999999999999999999", {1}},
    };
    for (const auto& c : cases) {
        const LanguageConventions language("xx", c.list);
        std::vector<std::uint64_t> singular;
        for (const std::uint64_t count : {0, 1, 2, 21})
            if (language.takesSingular(count))
                singular.push_back(count);
        EXPECT_EQ(singular, c.singular) << '"' << c.list << '"';
    }
}

TEST(LanguageConventions, TheCodeNamesTheLocaleAndEnglishIsTheDefault) {
    EXPECT_EQ(LanguageConventions().code(), "en");
    EXPECT_TRUE(LanguageConventions().isEnglish());
    EXPECT_EQ(LanguageConventions("", "").code(), "en");
    EXPECT_EQ(LanguageConventions().locale().territory(), QLocale::UnitedStates);
    EXPECT_EQ(LanguageConventions("it", "1").locale().language(), QLocale::Italian);
    EXPECT_FALSE(LanguageConventions("it", "1").isEnglish());
    EXPECT_EQ(LanguageConventions("de", "1").locale().decimalPoint(), QStringLiteral(","));
}

} // namespace
} // namespace calden
