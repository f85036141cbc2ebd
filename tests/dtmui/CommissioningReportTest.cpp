// The commissioning report: which parameters it marks changed, and what it shows of the
// project, the device and its values, in each language.

#include "dtm/CommissioningReport.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include "support/ShippedDeviceTypes.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

using Set = std::vector<DeviceParameter>;

// The baseline set: 0 to 25 bar, damping on. The tests derive their other sets from it through
// with(), so changing a value here also changes the rows they expect. It must stay without
// FailSafe, because one case relies on that parameter being absent.
const Set kFound{{"RangeLower", "0"},
                 {"RangeUpper", "25"},
                 {"PressureUnit", "bar"},
                 {"Damping", "On"},
                 {"DampingTime", "1.0"}};

// 2026-03-02 10:00 UTC: the same day wherever the tests run.
const std::chrono::system_clock::time_point kPrinted =
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + std::chrono::hours{10};

// An empty `found` or `left` stands for a set that was never read or never written. The device's
// own parameters are kFound whatever the arguments are, and the identity is left for the test to
// fill in.
CommissioningRecord record(std::optional<Set> found, std::optional<Set> left) {
    CommissioningRecord record;
    record.projectName = "PT-102";
    // Angle brackets, an ampersand and quotes would be lost or altered in the rendered text if the
    // report put them into its HTML unescaped.
    record.projectDescription = "Steam header <main> & \"spare\"";
    record.device = {"PT-102", "PressureTransmitter", 12, kFound};
    record.type = calden::test::ShippedDeviceType("PressureTransmitter");
    record.asFound = std::move(found);
    record.asLeft = std::move(left);
    record.printedAt = kPrinted;
    return record;
}

// Works on its own copy, so kFound stays as it is and calls can be nested to change several
// parameters.
Set with(Set set, const std::string& name, const std::string& value) {
    for (DeviceParameter& parameter : set) {
        if (parameter.name == name) {
            parameter.value = value;
            return set;
        }
    }
    // Reached only when no parameter has that name, so a new one goes to the end of the set.
    set.push_back({name, value});
    return set;
}

// Rendering the HTML and reading it back drops the tags and resolves the entities. Each table cell
// ends up on a line of its own, which is why the tests can write a row as text joined by newlines.
QString shown(const CommissioningRecord& record, const DtmTexts& texts) {
    QTextDocument document;
    document.setHtml(CommissioningReportHtml(record, texts));
    return document.toPlainText();
}

TEST(CommissioningReport, MarksWhatTheDeviceWasLeftWithOtherThanFound) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<Set> found;
        std::optional<Set> left;
        Names changed;
    };
    // Expected names are compared in order, and they follow the set, not the order of the edits.
    // "1.0" and "1" are the same number, so no change. With the unit going from bar to mbar, 25 is
    // another pressure, and both ends are listed although their digits are the same, even the 0.
    // Without a found set there is nothing to compare with, so nothing is listed.
    const Case cases[] = {
        {"left as found", kFound, kFound, {}},
        {"a number written otherwise", kFound, with(kFound, "DampingTime", "1"), {}},
        {"values changed",
         kFound,
         with(with(kFound, "RangeUpper", "30"), "Damping", "Off"),
         {"RangeUpper", "Damping"}},
        {"another unit: the ends of the range change with it",
         kFound,
         with(kFound, "PressureUnit", "mbar"),
         {"RangeLower", "RangeUpper", "PressureUnit"}},
        {"a parameter found only once it was written",
         kFound,
         with(kFound, "FailSafe", "Low"),
         {"FailSafe"}},
        {"never read, only written", std::nullopt, with(kFound, "RangeUpper", "30"), {}},
        {"never connected", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChangedParameters(record(c.found, c.left)), c.changed);
    }
}

TEST(CommissioningReport, ShowsTheProjectTheDeviceAndEachValueAsFoundAndAsLeft) {
    // Found as 25 psi and left as 32.5 bar: the row's unit is bar, so the found value has to carry
    // its own unit.
    CommissioningRecord changed =
        record(with(kFound, "PressureUnit", "psi"), with(kFound, "RangeUpper", "32.5"));
    changed.identity =
        DeviceIdentity{"Tolvik <Instruments>", "PT 3000", "SN-1",      "2", "1.4.0", "PT-102",
                       "STEAM HEADER",         "Checked", "2026-02-27"};
    const QString text = shown(changed, DtmTexts());
    for (const char* expected : {"Commissioning report",
                                 "Date and time",
                                 "3/2/2026",
                                 "Project",
                                 "PT-102",
                                 "Project description",
                                 "Steam header <main> & \"spare\"",
                                 "Pressure transmitter",
                                 "Device identity",
                                 "Tolvik <Instruments>",
                                 "1.4.0",
                                 "STEAM HEADER",
                                 "2/27/2026",
                                 "As found",
                                 "As left",
                                 "Unit",
                                 "Changed: the value as left differs from the value as "
                                 "found.",
                                 "Name",
                                 "Date",
                                 "Signature"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // Each row (a cell a line): name, as found, as left, unit, mark. A value found in another
    // unit than the row's says which.
    EXPECT_TRUE(text.contains(QStringLiteral("Upper range value\n25 psi\n32.5\nbar\n*")))
        << text.toStdString();
    // The damping time's unit once, in the unit column.
    EXPECT_TRUE(text.contains(QStringLiteral("Damping time\n1.0\n1.0\ns\n\n")));

    // A device on the plant network is named by where it is reached, not by a bus address.
    CommissioningRecord networked = record(kFound, kFound);
    // Replaces the bus address 12 from record(), so that the row has to be built from the
    // connection's host, port and unit.
    networked.device.address = 0;
    networked.device.connection = ModbusTcpConnection{"127.0.0.1", 15020, 1, "pt.xml"};
    EXPECT_TRUE(shown(networked, DtmTexts())
                    .contains(QStringLiteral("Bus address\n127.0.0.1:15020, unit 1 (Modbus TCP)")))
        << shown(networked, DtmTexts()).toStdString();

    // Never online: nothing read, nothing marked.
    const QString unread = shown(record(std::nullopt, std::nullopt), DtmTexts());
    EXPECT_TRUE(unread.contains(QStringLiteral("Serial number\nnot read")));
    // Neither set exists, yet the row still names bar, the unit in the device's own parameters.
    // The mark cell is empty, hence the two newlines at the end.
    EXPECT_TRUE(unread.contains(QStringLiteral("Upper range value\nnot read\nnot read\nbar\n\n")));
}

TEST(CommissioningReport, SpeaksTheLanguageWithItsDatesAndNumbers) {
    calden::test::TranslationSetup setup;
    // The path has to be set before create(), whose result the texts are built from.
    setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
    DtmTexts texts(setup.create());
    struct Case {
        std::uint32_t lcid;
        const char* title;
        const char* printed;
        const char* row;
        const char* inMillibar; // the upper end left at 32500 mbar, as the page holds it
    };
    const Case cases[] = {
        {1033, "PT-102 – Commissioning report", "3/2/2026", "Upper range value\n25\n32.5\nbar\n*",
         "32500"},
        {1031, "PT-102 – Inbetriebnahmeprotokoll", "02.03.2026",
         "Messbereichsende\n25\n32,5\nbar\n*", "32\u00A0500"},
        {1036, "PT-102 – Rapport de mise en service", "02/03/2026",
         "Fin d’échelle\n25\n32,5\nbar\n*", "32\u00A0500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        // The texts are shared by all cases, so each one selects its language first; if that
        // fails, the checks below would run against the wrong one.
        ASSERT_TRUE(texts.selectLanguage(c.lcid));
        const CommissioningRecord changed = record(kFound, with(kFound, "RangeUpper", "32.5"));
        EXPECT_EQ(CommissioningReportTitle(changed, texts).toStdString(), c.title);
        const QString text = shown(changed, texts);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.printed))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.row))) << text.toStdString();
        // Groups of digits never part at the end of a line.
        QTextDocument reRanged;
        // The same upper end written in the smaller unit, 32.5 bar being 32500 mbar, which gives a
        // number long enough to be grouped.
        reRanged.setHtml(CommissioningReportHtml(
            record(kFound, with(with(kFound, "PressureUnit", "mbar"), "RangeUpper", "32500")),
            texts));
        // Needs the raw text: toPlainText(), which shown() uses, turns no-break spaces into
        // ordinary ones, and the German and French numbers would no longer match.
        EXPECT_TRUE(reRanged.toRawText().contains(QString::fromUtf8(c.inMillibar)))
            << reRanged.toPlainText().toStdString();
    }
}

} // namespace
} // namespace calden::pluginframe
