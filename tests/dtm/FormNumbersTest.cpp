// Numbers as each language writes them: the decimal sign, groups of three for five digits or
// more in German and French, none in English; what the user types goes back to the file's
// plain point form, exactly as typed.

#include "dtm/FormNumbers.h"

#include <string>

#include <gtest/gtest.h>

#include "dtm/DtmTexts.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

constexpr std::uint32_t kEnglish = 1033;
constexpr std::uint32_t kGerman = 1031;
constexpr std::uint32_t kFrench = 1036;

// The numbers of a shipped language, as its translation file declares the language.
FormNumbers numbersIn(std::uint32_t lcid) {
    test::TranslationSetup setup;
    setup.setTranslationPath(CALDEN_SOURCE_DIR "/Translation/");
    DtmTexts texts(setup.create());
    EXPECT_TRUE(texts.selectLanguage(lcid)) << lcid;
    return FormNumbers(texts.conventions());
}

// The narrow no-break space between groups, spelt out so that the tables read plainly.
QString screen(const char* text) {
    return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x202F));
}

TEST(FormNumbers, FileValuesAreShownAsTheLanguageWritesThemAndReadBackExactly) {
    const struct {
        std::uint32_t lcid;
        const char* file;
        const char* shown; // '_' is the narrow no-break space
    } cases[] = {
        {kGerman, "12500", "12_500"},
        {kGerman, "-12500.250", "-12_500,250"},
        {kGerman, "1234567.123456", "1_234_567,123456"}, // decimals are not grouped
        {kGerman, "2500", "2500"},                       // four digits stay together
        {kGerman, "99999.9", "99_999,9"},
        {kGerman, "-0.500", "-0,500"},
        {kGerman, "1e-3", "1e-3"}, // an exponent is kept as written
        {kGerman, "12500 mbar", "12500 mbar"},
        {kFrench, "20000", "20_000"},
        {kFrench, "100000.5", "100_000,5"},
        {kEnglish, "12500", "12500"},
        {kEnglish, "-12500.25", "-12500.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lcid) + " " + c.file);
        const FormNumbers numbers = numbersIn(c.lcid);
        EXPECT_EQ(numbers.toScreen(c.file), screen(c.shown));
        // What the form shows, taken back as it stands, is what the file held.
        EXPECT_EQ(numbers.fromScreen(numbers.toScreen(c.file)), c.file);
    }
}

// Groups are taken however they are spaced, but only where every group has three digits; the
// point stays a decimal point, never a group separator.
TEST(FormNumbers, EntriesAreTakenGroupedOrNotAndKeptAsTypedWhenTheyAreNoNumber) {
    const struct {
        std::uint32_t lcid;
        const char* typed; // '_' is the narrow no-break space
        const char* file;  // as typed: refused when the form checks it
    } cases[] = {
        {kGerman, "12 500", "12500"},
        {kGerman, "12\u00A0500,5", "12500.5"}, // a no-break space, as copied
        {kGerman, "12\u2009500", "12500"},     // a thin space
        {kGerman, " -1_234_567,25 ", "-1234567.25"},
        {kGerman, "12 500.5", "12500.5"},
        {kGerman, "12500", "12500"},
        {kGerman, "1 000", "1000"},
        {kGerman, "12 50", "12 50"},
        {kGerman, "1 2500", "1 2500"},
        {kGerman, "1234 567", "1234 567"},
        {kGerman, "0,123 4", "0,123 4"},
        {kGerman, "12.500", "12.500"}, // twelve and a half, as the file writes it
        {kGerman, "1.234,5", "1.234,5"},
        {kFrench, "20_000", "20000"},
        {kFrench, "20 000,25", "20000.25"},
        {kEnglish, "12500", "12500"},
        {kEnglish, "12,500", "12,500"}, // a decimal comma of another language: refused
        {kEnglish, "12 500", "12 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lcid) + " " + c.typed);
        EXPECT_EQ(numbersIn(c.lcid).fromScreen(screen(c.typed)), c.file);
    }
}

TEST(FormNumbers, MessagesAndMeasuredValuesGroupAsTheFormDoes) {
    const struct {
        std::uint32_t lcid;
        double value;
        int decimals; // for fixed; -1: format
        const char* shown;
    } cases[] = {
        {kGerman, 400000, -1, "400_000"},  {kGerman, -1000, -1, "-1000"},
        {kGerman, 5801.51, -1, "5801,51"}, {kGerman, 1e20, -1, "1E+20"},
        {kGerman, 12500, 2, "12_500,00"},  {kGerman, -12500.004, 2, "-12_500,00"},
        {kGerman, -0.001, 2, "0,00"},      {kFrench, 1e6, 0, "1_000_000"},
        {kFrench, 20000, -1, "20_000"},    {kEnglish, 12500, 2, "12500.00"},
        {kEnglish, 400000, -1, "400000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lcid) + " " + std::to_string(c.value));
        const FormNumbers numbers = numbersIn(c.lcid);
        EXPECT_EQ(c.decimals < 0 ? QString::fromStdString(numbers.format(c.value))
                                 : numbers.fixed(c.value, c.decimals),
                  screen(c.shown));
    }
}

} // namespace
} // namespace calden::pluginframe
