/*
 * Takes a ParameterForm for the shipped pressure transmitter through what a user does: typing,
 * leaving or confirming a field, choosing a unit and switching the language. An entry that passes
 * its checks becomes the row's value and is queued as an edit; one that fails stays as text with a
 * mark that gives the reason. The tests read the outcome from the rows and from the edits. Edits
 * are handed out once, so a test that cares only for later ones empties them first.
 */
#include "dtm/ParameterForm.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ShippedDeviceTypes.h"

namespace calden::pluginframe {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// How English and German write numbers, as their translation files declare them.
const LanguageConventions kEnglish;
const LanguageConventions kGerman{"de", "1"};

// A valid starting point for most tests: the range runs from 0 to 16 bar, so an entry of 0 for the
// upper end or 16 for the lower end makes both ends equal.
const std::vector<DeviceParameter> kSet = {{"RangeLower", "0"},     {"RangeUpper", "16"},
                                           {"PressureUnit", "bar"}, {"Damping", "On"},
                                           {"DampingTime", "1.0"},  {"FailSafe", "High"}};

// The user typed `text` into a field and confirmed it.
void enter(ParameterForm& form, std::string_view name, const char* text) {
    // Typing alone changes only the text of the row; the confirmation is what has it checked and
    // taken.
    form.type(name, QString::fromUtf8(text));
    form.confirm(name);
}

// Returns a reference into the form, not a copy, so a caller that keeps it sees what later calls
// do to the row.
const ParameterForm::Row& row(const ParameterForm& form, std::string_view name) {
    const ParameterForm::Row* found = form.find(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

// Takes the pending edits out of the form as "name=value", in the order in which the form reports
// them. A second call returns only what was added since, and some tests call it just to empty the
// list.
std::vector<std::string> edits(ParameterForm& form) {
    std::vector<std::string> taken;
    for (const DeviceParameter& edit : form.takeEdits())
        taken.push_back(edit.name + "=" + edit.value);
    return taken;
}

TEST(ParameterForm, TakesValidEntriesAndMarksOthersWithTheirReason) {
    // Limits belong to the valid range: 60 is taken for the damping time and 61 is not. A comma
    // counts as decimal sign only in German, so "2,5" is marked in English. What is taken keeps
    // its digits: " 2,50 " loses its spaces and becomes "2.50", not "2.5".
    const struct {
        LanguageConventions language;
        const char* field;
        const char* typed;
        const char* taken; // reported for the file; empty: marked
        std::optional<DtmMessage> mark;
    } cases[] = {
        {kEnglish, "DampingTime", "2.5", "2.5", std::nullopt},
        {kGerman, "DampingTime", " 2,50 ", "2.50", std::nullopt},
        {kGerman, "DampingTime", "1,5e1", "1.5e1", std::nullopt},
        {kEnglish, "DampingTime", "60", "60", std::nullopt},
        {kEnglish, "DampingTime", "61", "", DtmMessage("InvalidNumber", {"0", "60"})},
        {kEnglish, "DampingTime", "2,5", "", DtmMessage("InvalidNumber", {"0", "60"})},
        {kEnglish, "DampingTime", ".5", "", DtmMessage("InvalidNumber", {"0", "60"})},
        {kGerman, "DampingTime", ",5", "", DtmMessage("InvalidNumber", {"0", "60"})},
        {kEnglish, "DampingTime", "5.", "", DtmMessage("InvalidNumber", {"0", "60"})},
        {kEnglish, "DampingTime", "+5", "", DtmMessage("InvalidNumber", {"0", "60"})},
        {kEnglish, "DampingTime", "abc", "", DtmMessage("InvalidNumber", {"0", "60"})},
        {kGerman, "RangeUpper", "450", "", DtmMessage("InvalidNumber", {"-1", "400"})},
        {kEnglish, "RangeUpper", "0", "", DtmMessage("RangeOrder")},
        {kEnglish, "RangeLower", "16", "", DtmMessage("RangeOrder")},
        {kEnglish, "RangeLower", "-1", "-1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        // A new form for each case, so that an entry from one case cannot decide the range check
        // of the next.
        ParameterForm form(calden::test::ShippedDeviceType("PressureTransmitter"), c.language);
        form.setParameters(kSet);
        enter(form, c.field, c.typed);
        // Without an expected mark this also requires that the row has none.
        EXPECT_EQ(row(form, c.field).mark, c.mark);
        if (*c.taken == '\0') {
            EXPECT_THAT(edits(form), IsEmpty());
        } else {
            EXPECT_THAT(edits(form), ElementsAre(std::string(c.field) + "=" + c.taken));
        }
    }
}

TEST(ParameterForm, RangeEndsAreCheckedAgainstEachOtherAsShown) {
    ParameterForm form(calden::test::ShippedDeviceType("PressureTransmitter"), kEnglish);
    form.setParameters(kSet);
    // An upper end below the lower one is held back; a lower end that makes it valid takes
    // both.
    enter(form, "RangeUpper", "-0.5");
    // -0.5 lies within the limits of -1 and 400 but below the lower end of 0, so the reason is the
    // order and not the number.
    EXPECT_EQ(row(form, "RangeUpper").mark, DtmMessage("RangeOrder"));
    EXPECT_THAT(edits(form), IsEmpty());
    enter(form, "RangeLower", "-1");
    EXPECT_FALSE(row(form, "RangeLower").mark);
    // The new lower end frees the held upper one without another confirmation, as -1 is below
    // -0.5.
    EXPECT_FALSE(row(form, "RangeUpper").mark);
    // The lower end is reported first although the upper one was typed first.
    EXPECT_THAT(edits(form), ElementsAre("RangeLower=-1", "RangeUpper=-0.5"));

    // A set that arrives with equal ends is shown marked on both, and reports nothing.
    form.setParameters({{"RangeLower", "5"}, {"RangeUpper", "5"}, {"PressureUnit", "bar"}});
    EXPECT_EQ(row(form, "RangeLower").mark, DtmMessage("RangeOrder"));
    EXPECT_EQ(row(form, "RangeUpper").mark, DtmMessage("RangeOrder"));
    EXPECT_THAT(edits(form), IsEmpty());

    // Escape shows the value again; what is taken on leaving waits for nothing else.
    form.type("RangeUpper", QStringLiteral("7"));
    // The typed 7 is dropped and the row shows 5 again, the value that came with the set.
    form.revert("RangeUpper");
    EXPECT_EQ(row(form, "RangeUpper").text, QStringLiteral("5"));
    form.type("RangeUpper", QStringLiteral("7"));
    form.leave("RangeUpper");
    // Leaving the upper field takes its 7 and also clears the mark on the lower row, because 5 and
    // 7 are now in order.
    EXPECT_FALSE(row(form, "RangeLower").mark);
    EXPECT_THAT(edits(form), ElementsAre("RangeUpper=7"));
}

TEST(ParameterForm, AnotherUnitConvertsTheRangeAndBackGivesTheTextAsWritten) {
    // Bounds are given in bar, with the texts expected after the change of unit. Converted values
    // have six significant digits: 0.1 bar is 1.45038 psi, and 1.5e1 bar is 217.557 psi.
    const struct {
        const char* lower;
        const char* upper;
        const char* unit;
        const char* lowerThere;
        const char* upperThere;
    } cases[] = {
        {"-0.250", "16.000", "mbar", "-250", "16000"},
        {"0.5", "2.5", "kPa", "50", "250"},
        {"0.1", "1.5e1", "psi", "1.45038", "217.557"},
        {"-1", "400", "MPa", "-0.1", "40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        ParameterForm form(calden::test::ShippedDeviceType("PressureTransmitter"), kEnglish);
        form.setParameters(
            {{"RangeLower", c.lower}, {"RangeUpper", c.upper}, {"PressureUnit", "bar"}});
        ASSERT_TRUE(form.choose("PressureUnit", c.unit));
        EXPECT_EQ(row(form, "RangeLower").value, c.lowerThere);
        EXPECT_EQ(row(form, "RangeUpper").value, c.upperThere);
        EXPECT_FALSE(row(form, "RangeLower").mark);
        EXPECT_FALSE(row(form, "RangeUpper").mark);
        // The ends are reported before the unit.
        EXPECT_THAT(edits(form), ElementsAre(std::string("RangeLower=") + c.lowerThere,
                                             std::string("RangeUpper=") + c.upperThere,
                                             std::string("PressureUnit=") + c.unit));
        // The form keeps both sides of the conversion: the ends and unit as they were before, then
        // as they are after it.
        EXPECT_EQ(form.conversion(),
                  (ParameterForm::Conversion{c.lower, c.upper, "bar", c.lowerThere, c.upperThere,
                                             c.unit}));
        // Through a third unit and back: the ends as they were written.
        ASSERT_TRUE(form.choose("PressureUnit", "psi" == std::string(c.unit) ? "kPa" : "psi"));
        // Converting the number back would give "16" for "16.000" and "15" for "1.5e1". The form
        // has to return the original text, even after two steps through other units.
        ASSERT_TRUE(form.choose("PressureUnit", "bar"));
        EXPECT_EQ(row(form, "RangeLower").value, c.lower);
        EXPECT_EQ(row(form, "RangeUpper").value, c.upper);
        EXPECT_EQ(row(form, "RangeUpper").text, QString::fromUtf8(c.upper));
        // An end the user sets anew is converted from what it now holds.
        edits(form);
        // Once the user sets a new end, the original text no longer applies: 3 bar must become
        // 3000 mbar, whatever the upper end was written as at first.
        enter(form, "RangeUpper", "3");
        ASSERT_TRUE(form.choose("PressureUnit", "mbar"));
        EXPECT_EQ(row(form, "RangeUpper").value, "3000");
    }
}

TEST(ParameterForm, AnEntryTypedBeforeTheUnitChangedWaitsToBeConfirmed) {
    ParameterForm form(calden::test::ShippedDeviceType("PressureTransmitter"), kEnglish);
    form.setParameters(kSet);
    form.type("RangeUpper", QStringLiteral("500")); // beyond 400 bar, not yet confirmed
    form.leave("RangeUpper");
    // Leaving checks the entry just as confirming does, so 500 is marked and the value stays at
    // 16.
    EXPECT_TRUE(row(form, "RangeUpper").mark);
    edits(form);

    ASSERT_TRUE(form.choose("PressureUnit", "mbar"));
    // The set stays in one unit: the value is converted, the entry stays as typed and waits.
    const ParameterForm::Row& upper = row(form, "RangeUpper");
    // Value and text now differ: the value went from 16 bar to 16000 mbar, while the typed 500
    // could be meant in either unit and is therefore not converted.
    EXPECT_EQ(upper.value, "16000");
    EXPECT_EQ(upper.text, QStringLiteral("500"));
    EXPECT_TRUE(upper.notConverted);
    EXPECT_EQ(upper.mark, DtmMessage("EntryNotConverted"));
    // A lower end of 0 is 0 in any unit: no change to report.
    EXPECT_THAT(edits(form), ElementsAre("RangeUpper=16000", "PressureUnit=mbar"));
    // Neither leaving nor taking the form takes it; confirming does.
    form.leave("RangeUpper");
    // The form returns the row that still waits, and null once nothing does, as the last check
    // shows.
    EXPECT_EQ(form.takeShown(), &upper);
    EXPECT_THAT(edits(form), IsEmpty());
    form.confirm("RangeUpper");
    // 500 is now read as mbar, well within the limits, although it was too large as bar. The
    // reference still points to the live row, so it shows the cleared mark.
    EXPECT_FALSE(upper.mark);
    EXPECT_THAT(edits(form), ElementsAre("RangeUpper=500"));
    EXPECT_EQ(form.takeShown(), nullptr);
}

TEST(ParameterForm, UnknownParametersAreReadOnlyRowsAndNothingIsTakenWhileNotEditable) {
    ParameterForm form(calden::test::ShippedDeviceType("PressureTransmitter"), kGerman);
    std::vector<DeviceParameter> set = kSet;
    set.push_back({"Vendor", "ACME"});
    // The names of unknown parameters are returned when they first arrive; the same set given
    // again does not report them a second time.
    EXPECT_THAT(form.setParameters(set), ElementsAre("Vendor"));
    EXPECT_THAT(form.setParameters(set), IsEmpty());
    // An unknown parameter still gets a row, recognisable by its missing definition, and is not
    // marked as wrong.
    EXPECT_EQ(form.find("Vendor")->definition, nullptr);
    EXPECT_FALSE(form.find("Vendor")->mark);

    form.setEditable(false);
    enter(form, "DampingTime", "5");
    EXPECT_FALSE(form.choose("PressureUnit", "mbar"));
    // The entry has left no trace: the row shows the 1.0 of the set, written the German way.
    EXPECT_EQ(row(form, "DampingTime").text, QStringLiteral("1,0"));
    EXPECT_EQ(row(form, "PressureUnit").choice, "bar");
    EXPECT_THAT(edits(form), IsEmpty());

    form.setUnsaved({"DampingTime"}, {});
    EXPECT_TRUE(form.anyUnsaved());
    EXPECT_TRUE(row(form, "DampingTime").notSaved);
    // The new list replaces the earlier one, so an empty list clears the flag set just before.
    form.setUnsaved({}, {});
    EXPECT_FALSE(form.anyUnsaved());
}

TEST(ParameterForm, ALanguageSwitchRewritesNumbersTypedOnesIncluded) {
    ParameterForm form(calden::test::ShippedDeviceType("PressureTransmitter"), kEnglish);
    form.setParameters(kSet);
    // 99.5 is above the limit of 60, so it exists only as typed text. The switch must rewrite that
    // text too, or the form would show a point where German expects a comma.
    form.type("DampingTime", QStringLiteral("99.5"));
    form.leave("DampingTime");
    form.setLanguage(kGerman);
    EXPECT_EQ(row(form, "DampingTime").text, QStringLiteral("99,5"));
    EXPECT_EQ(row(form, "RangeUpper").text, QStringLiteral("16"));
    // The mark holds a message id and its arguments, not finished wording, so it stays equal
    // across the switch.
    EXPECT_EQ(row(form, "DampingTime").mark, DtmMessage("InvalidNumber", {"0", "60"}));
}

} // namespace
} // namespace calden::pluginframe
