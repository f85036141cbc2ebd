// The offline dialog: one editor per parameter of the device type in its group, translated
// choices, edits checked before they are reported, the unit beside the ends of the measuring
// range and a range converted when the unit changes, the device's identity.

#include "dtmui/OfflineParameterDialog.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ShippedDeviceTypes.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A text with '_' for the narrow no-break space between groups of digits.
QString grouped(const char* text) {
    return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x202F));
}

ProjectDevice pressureTransmitter() {
    return {"PT-101",
            "PressureTransmitter",
            12,
            {{"RangeLower", "-0.500"},
             {"RangeUpper", "16"},
             {"PressureUnit", "bar"},
             {"Damping", "On"},
             {"DampingTime", "1.0"}}};
}

class OfflineParameterDialogTest : public testing::Test {
protected:
    // The dialog with its reports recorded as "name=value".
    std::unique_ptr<OfflineParameterDialog> open(const ProjectDevice& device,
                                                 const DtmTexts& texts = DtmTexts()) {
        return open(device, calden::test::ShippedDeviceType(device.type), texts);
    }
    std::unique_ptr<OfflineParameterDialog> open(const ProjectDevice& device, DeviceType type,
                                                 const DtmTexts& texts) {
        auto dialog = std::make_unique<OfflineParameterDialog>(device, std::move(type), texts);
        QObject::connect(dialog.get(), &OfflineParameterDialog::parameterEdited,
                         [this](const QString& name, const QString& value) {
                             edits.push_back((name + QLatin1Char('=') + value).toStdString());
                         });
        return dialog;
    }

    static QLineEdit& line(QWidget& dialog, const char* name) {
        auto* editor = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(editor, nullptr) << name;
        return *editor;
    }
    static QComboBox& list(QWidget& dialog, const char* name) {
        auto* editor = dialog.findChild<QComboBox*>(QString::fromLatin1(name));
        EXPECT_NE(editor, nullptr) << name;
        return *editor;
    }
    static QString label(QWidget& dialog, const char* name) {
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label == nullptr ? QString() : label->text();
    }

    // What the user does: types a text and presses Return, or picks an entry of a list.
    static void type(QLineEdit& editor, const char* text) {
        editor.clear();
        QTest::keyClicks(&editor, QString::fromUtf8(text));
        QTest::keyClick(&editor, Qt::Key_Return);
    }
    static void pick(QComboBox& editor, const char* choice) {
        const int index = editor.findData(QString::fromLatin1(choice));
        ASSERT_GE(index, 0) << choice;
        editor.setCurrentIndex(index);
        Q_EMIT editor.activated(index);
    }

    static bool marked(const QWidget& editor) { return editor.property("invalid").toBool(); }
    // The reason shown under a parameter's editor; empty while the label is hidden.
    static QString reason(QWidget& dialog, const std::string& parameter) {
        auto* label = dialog.findChild<QLabel*>(QString::fromStdString(parameter + ".reason"));
        EXPECT_NE(label, nullptr) << parameter;
        return label == nullptr || !label->isVisibleTo(&dialog) ? QString() : label->text();
    }
    static std::vector<std::string> items(const QComboBox& editor, int role) {
        std::vector<std::string> items;
        for (int i = 0; i < editor.count(); ++i)
            items.push_back(editor.itemData(i, role).toString().toStdString());
        return items;
    }

    // The texts of the translation data the program ships.
    DtmTexts shippedTexts() {
        setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
        return DtmTexts(setup.create());
    }

    test::TranslationSetup setup;
    std::vector<std::string> edits;
};

TEST_F(OfflineParameterDialogTest, ShowsAnEditorPerDefinitionWithTheValuesAsGiven) {
    for (const char* type : {"PressureTransmitter", "TemperatureTransmitter", "FlowMeter"}) {
        SCOPED_TRACE(type);
        ProjectDevice device{"<b>&", type, 7, {}};
        for (const ParameterDefinition& definition :
             calden::test::ShippedDeviceType(type).parameters)
            device.parameters.push_back({definition.name, definition.defaultValue});
        auto dialog = open(device);

        for (const ParameterDefinition& definition :
             calden::test::ShippedDeviceType(type).parameters) {
            SCOPED_TRACE(definition.name);
            const char* name = definition.name.c_str();
            if (definition.kind == ParameterDefinition::Kind::Number) {
                EXPECT_EQ(line(*dialog, name).text().toStdString(), definition.defaultValue);
                EXPECT_FALSE(line(*dialog, name).isReadOnly());
            } else {
                EXPECT_EQ(items(list(*dialog, name), Qt::UserRole), definition.choices);
                EXPECT_EQ(list(*dialog, name).currentData().toString().toStdString(),
                          definition.defaultValue);
            }
        }
        const std::string unit =
            list(*dialog, calden::test::ShippedDeviceType(type).unitParameter.c_str())
                .currentData()
                .toString()
                .toStdString();
        EXPECT_EQ(label(*dialog, "RangeLower.unit"),
                  QString::fromStdString(DtmTexts().choice(
                      calden::test::ShippedDeviceType(type).unitParameter, unit)));
        EXPECT_EQ(label(*dialog, "deviceType"), QString::fromStdString(DtmTexts().name(type)));
        // The tag is shown as it is, not as markup.
        EXPECT_EQ(label(*dialog, "deviceTag"), QStringLiteral("<b>&"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("deviceTag"))->textFormat(),
                  Qt::PlainText);
        EXPECT_EQ(label(*dialog, "address"), QStringLiteral("7"));
        EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("unknownTypeNote"))
                         ->isVisibleTo(dialog.get()));
    }
    EXPECT_THAT(edits, IsEmpty());
}

TEST_F(OfflineParameterDialogTest, SpeaksTheLanguageOfItsTexts) {
    DtmTexts texts = shippedTexts();
    auto dialog = open(pressureTransmitter(), texts);
    EXPECT_EQ(label(*dialog, "caption"), QStringLiteral("Offline parameters"));

    ASSERT_TRUE(texts.selectLanguage(1031));
    dialog->retranslate(texts);
    EXPECT_EQ(label(*dialog, "caption"), QStringLiteral("Offline-Parameter"));
    EXPECT_EQ(label(*dialog, "deviceType"), QStringLiteral("Druckmessumformer"));
    QComboBox& damping = list(*dialog, "Damping");
    EXPECT_THAT(items(damping, Qt::DisplayRole), ElementsAre("Aus", "Ein"));
    EXPECT_THAT(items(damping, Qt::UserRole), ElementsAre("Off", "On"));
    EXPECT_EQ(damping.currentData().toString(), QStringLiteral("On"));
    // A mark's reason is given in the new language too.
    type(line(*dialog, "DampingTime"), "99");
    ASSERT_TRUE(texts.selectLanguage(1036));
    dialog->retranslate(texts);
    EXPECT_EQ(line(*dialog, "DampingTime").toolTip(),
              QStringLiteral("Saisissez un nombre compris entre 0 et 60."));

    auto flow = open({"FT-7", "FlowMeter", 3, {{"FlowUnit", "m3/h"}}}, texts);
    EXPECT_EQ(list(*flow, "FlowUnit").currentText(), QStringLiteral("m³/h"));
    EXPECT_EQ(label(*flow, "RangeUpper.unit"), QStringLiteral("m³/h"));
    EXPECT_THAT(edits, IsEmpty());
}

// Assistive technology names every field by its own caption in the language shown, without
// the marker of unsaved changes; parameters the type does not define included.
TEST_F(OfflineParameterDialogTest, FieldsAreNamedByTheirCaptionForAssistiveTechnology) {
    DtmTexts texts = shippedTexts();
    ProjectDevice device = pressureTransmitter();
    device.parameters.push_back({"Colour", "red"});
    auto dialog = open(device, texts);
    dialog->setUnsaved({"RangeUpper"}, {});
    ASSERT_EQ(label(*dialog, "RangeUpper.caption"), QStringLiteral("Upper range value *"));
    struct Case {
        std::uint32_t language;
        std::vector<std::pair<const char*, const char*>> names;
    };
    const Case cases[] = {
        {1033,
         {{"RangeUpper", "Upper range value"},
          {"PressureUnit", "Pressure unit"},
          {"DampingTime", "Damping time"},
          {"Colour", "Colour"}}},
        {1031,
         {{"RangeUpper", "Messbereichsende"},
          {"PressureUnit", "Druckeinheit"},
          {"DampingTime", "Dämpfungszeit"}}},
        {1036, {{"RangeUpper", "Fin d’échelle"}, {"DampingTime", "Temps d’amortissement"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(texts.selectLanguage(c.language));
        dialog->retranslate(texts);
        for (const auto& [parameter, name] : c.names) {
            const auto* editor = dialog->findChild<QWidget*>(QString::fromLatin1(parameter));
            ASSERT_NE(editor, nullptr) << parameter;
            EXPECT_EQ(editor->accessibleName(), QString::fromUtf8(name)) << parameter;
        }
    }
}

TEST_F(OfflineParameterDialogTest, ReportsAValidEditOnceWithTheTextAsTyped) {
    auto dialog = open(pressureTransmitter());
    type(line(*dialog, "DampingTime"), "2.50");
    type(line(*dialog, "DampingTime"), "2.50");
    type(line(*dialog, "RangeLower"), " -1 ");
    type(line(*dialog, "RangeUpper"), "16"); // as it was
    pick(list(*dialog, "Damping"), "Off");
    pick(list(*dialog, "Damping"), "Off");
    EXPECT_THAT(edits, ElementsAre("DampingTime=2.50", "RangeLower=-1", "Damping=Off"));
    EXPECT_EQ(line(*dialog, "DampingTime").text(), QStringLiteral("2.50"));
    EXPECT_FALSE(marked(line(*dialog, "DampingTime")));
}

TEST_F(OfflineParameterDialogTest, MarksAnInvalidEditAndDoesNotReportIt) {
    struct Case {
        const char* parameter;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"DampingTime", "61", "Enter a number from 0 to 60."},
        {"DampingTime", "1,5", "Enter a number from 0 to 60."},
        {"RangeUpper", "ten", "Enter a number from -1 to 400."},
        {"RangeLower", "", "Enter a number from -1 to 400."},
        {"RangeLower", "nan", "Enter a number from -1 to 400."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + c.text);
        auto dialog = open(pressureTransmitter());
        QLineEdit& editor = line(*dialog, c.parameter);
        type(editor, c.text);
        EXPECT_TRUE(marked(editor));
        EXPECT_EQ(editor.toolTip(), QString::fromUtf8(c.reason));
        EXPECT_EQ(reason(*dialog, c.parameter), QString::fromUtf8(c.reason));
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.text)); // left for the user to correct
        EXPECT_THAT(edits, IsEmpty());

        // Corrected, the mark goes; the value reported when it differs from the one shown.
        type(editor, "3");
        EXPECT_FALSE(marked(editor));
        EXPECT_TRUE(editor.toolTip().isEmpty());
        EXPECT_TRUE(reason(*dialog, c.parameter).isEmpty());
        EXPECT_THAT(edits, ElementsAre(std::string(c.parameter) + "=3"));
        edits.clear();
    }
}

TEST_F(OfflineParameterDialogTest, EndsOfTheRangeAreCheckedAgainstEachOtherAsShown) {
    auto dialog = open({"TT-4",
                        "TemperatureTransmitter",
                        4,
                        {{"RangeLower", "0"}, {"RangeUpper", "40"}, {"TemperatureUnit", "degC"}}});
    QLineEdit& lower = line(*dialog, "RangeLower");
    QLineEdit& upper = line(*dialog, "RangeUpper");
    const QString order = QStringLiteral("The lower range value must lie below the upper range "
                                         "value.");
    type(lower, "50");
    EXPECT_TRUE(marked(lower));
    EXPECT_EQ(reason(*dialog, "RangeLower"), order);
    EXPECT_THAT(edits, IsEmpty());

    // The upper end typed next makes both valid: both are reported.
    type(upper, "500");
    EXPECT_FALSE(marked(lower));
    EXPECT_FALSE(marked(upper));
    EXPECT_THAT(edits, ElementsAre("RangeUpper=500", "RangeLower=50"));

    // Equal ends are no range; a set that arrives so is shown marked.
    type(upper, "50");
    EXPECT_EQ(reason(*dialog, "RangeUpper"), order);
    dialog->setParameters({{"RangeLower", "100"}, {"RangeUpper", "20"}});
    EXPECT_TRUE(marked(lower));
    EXPECT_TRUE(marked(upper));
    EXPECT_EQ(edits.size(), 2U);
}

TEST_F(OfflineParameterDialogTest, NumbersFollowTheLanguageWhileFilesKeepThePoint) {
    DtmTexts texts = shippedTexts();
    struct Case {
        std::uint32_t lcid;
        const char* shown;  // "-0.500" and "1.0" of the file
        const char* typed;  // into the damping time
        const char* stored; // reported for the file, or empty: marked invalid
    };
    const Case cases[] = {
        {1031, "-0,500|1,0", "2,5", "2.5"},     {1031, "-0,500|1,0", " 2,50 ", "2.50"},
        {1031, "-0,500|1,0", "2.5", "2.5"},     {1031, "-0,500|1,0", "1.000,5", ""},
        {1031, "-0,500|1,0", "1,5e1", "1.5e1"}, {1036, "-0,500|1,0", "0,25", "0.25"},
        {1033, "-0.500|1.0", "2,5", ""},        {1033, "-0.500|1.0", "2.5", "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lcid) + " " + c.typed);
        ASSERT_TRUE(texts.selectLanguage(c.lcid));
        auto dialog = open(pressureTransmitter(), texts);
        QLineEdit& damping = line(*dialog, "DampingTime");
        EXPECT_EQ(line(*dialog, "RangeLower").text() + QLatin1Char('|') + damping.text(),
                  QString::fromUtf8(c.shown));
        type(damping, c.typed);
        if (*c.stored == '\0') {
            EXPECT_TRUE(marked(damping));
            EXPECT_THAT(edits, IsEmpty());
        } else {
            EXPECT_FALSE(marked(damping));
            EXPECT_THAT(edits, ElementsAre(std::string("DampingTime=") + c.stored));
        }
        edits.clear();
    }

    // The reason of a mark writes its numbers as the language does; a switch of language
    // shows the numbers anew, typed text included.
    ASSERT_TRUE(texts.selectLanguage(1033));
    auto dialog = open(pressureTransmitter(), texts);
    line(*dialog, "RangeUpper").setText(QStringLiteral("20.5")); // typed, not yet committed
    ASSERT_TRUE(texts.selectLanguage(1031));
    dialog->retranslate(texts);
    EXPECT_EQ(line(*dialog, "RangeLower").text(), QStringLiteral("-0,500"));
    EXPECT_EQ(line(*dialog, "RangeUpper").text(), QStringLiteral("20,5"));
    type(line(*dialog, "DampingTime"), "60,5");
    EXPECT_EQ(reason(*dialog, "DampingTime"),
              QStringLiteral("Geben Sie eine Zahl zwischen 0 und 60 ein."));
    const auto invalid = dialog->commitShown();
    ASSERT_TRUE(invalid.has_value());
    EXPECT_EQ(invalid->caption, QStringLiteral("Dämpfungszeit"));
    EXPECT_EQ(invalid->reason, QStringLiteral("Geben Sie eine Zahl zwischen 0 und 60 ein."));
    EXPECT_THAT(edits, ElementsAre("RangeUpper=20.5"));
}

// What each language takes as a number, and the value that reaches the file. Group separators
// are refused: "1.234,5" is not read as 1234.5, nor as anything else.
TEST_F(OfflineParameterDialogTest, EntriesAreTakenAsTheLanguageWritesNumbers) {
    DtmTexts texts = shippedTexts();
    struct Case {
        std::uint32_t lcid;
        const char* typed;  // into the lower range value
        const char* stored; // reported for the file, or empty: marked invalid with `refusal`
    };
    const char* const refusals[] = {"Enter a number from -1 to 400.",
                                    "Geben Sie eine Zahl zwischen -1 und 400 ein.",
                                    "Saisissez un nombre compris entre -1 et 400."};
    const Case cases[] = {
        {1033, "0,8", ""},    {1033, "1.234,5", ""}, {1033, "-1", "-1"},    {1033, "abc", ""},
        {1033, "0.8", "0.8"}, {1031, "0,8", "0.8"},  {1031, "1.234,5", ""}, {1031, "-1", "-1"},
        {1031, "abc", ""},    {1031, "0.8", "0.8"},  {1036, "0,8", "0.8"},  {1036, "1.234,5", ""},
        {1036, "-1", "-1"},   {1036, "abc", ""},     {1036, "0.8", "0.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lcid) + " " + c.typed);
        ASSERT_TRUE(texts.selectLanguage(c.lcid));
        auto dialog = open(pressureTransmitter(), texts);
        QLineEdit& lower = line(*dialog, "RangeLower");
        type(lower, c.typed);
        if (*c.stored == '\0') {
            EXPECT_TRUE(marked(lower));
            const char* refusal = refusals[c.lcid == 1033 ? 0 : c.lcid == 1031 ? 1 : 2];
            EXPECT_EQ(reason(*dialog, "RangeLower"), QString::fromUtf8(refusal));
            EXPECT_THAT(edits, IsEmpty());
        } else {
            EXPECT_FALSE(marked(lower));
            EXPECT_THAT(edits, ElementsAre(std::string("RangeLower=") + c.stored));
        }
        edits.clear();
    }
}

// Five digits or more are grouped where the language groups them; the field takes back what it
// shows and what is typed with or without groups, and the file keeps the plain form.
TEST_F(OfflineParameterDialogTest, GroupedNumbersAreShownAndTakenBack) {
    DtmTexts texts = shippedTexts();
    ASSERT_TRUE(texts.selectLanguage(1031));
    auto dialog = open({"PT-1",
                        "PressureTransmitter",
                        1,
                        {{"RangeLower", "0"}, {"RangeUpper", "16"}, {"PressureUnit", "bar"}}},
                       texts);
    QComboBox& unit = list(*dialog, "PressureUnit");
    QTest::keyClick(&unit, Qt::Key_Down);
    ASSERT_EQ(unit.currentData().toString(), QStringLiteral("mbar"));
    EXPECT_THAT(edits, ElementsAre("RangeUpper=16000", "PressureUnit=mbar"));
    EXPECT_TRUE(label(*dialog, "conversionNote").contains(grouped("16_000")))
        << label(*dialog, "conversionNote").toStdString();
    QLineEdit& upper = line(*dialog, "RangeUpper");
    EXPECT_EQ(upper.text(), grouped("16_000"));

    // What the field shows is taken as it stands: nothing changes.
    QTest::keyClick(&upper, Qt::Key_Return);
    EXPECT_FALSE(dialog->commitShown().has_value());
    EXPECT_EQ(edits.size(), 2U);

    type(upper, "20 000"); // typed with a plain space
    EXPECT_EQ(edits.back(), "RangeUpper=20000");
    EXPECT_EQ(upper.text(), grouped("20_000"));
    type(upper, "25000,5");
    EXPECT_EQ(edits.back(), "RangeUpper=25000.5");
    EXPECT_EQ(upper.text(), grouped("25_000,5"));

    // The limits of a refusal are grouped as the fields are; a group of two is no number.
    for (const char* refused : {"500 000", "20 00"}) {
        type(upper, refused);
        EXPECT_TRUE(marked(upper)) << refused;
        EXPECT_TRUE(reason(*dialog, "RangeUpper").contains(grouped("400_000")))
            << reason(*dialog, "RangeUpper").toStdString();
    }
    QTest::keyClick(&upper, Qt::Key_Escape);
    EXPECT_EQ(upper.text(), grouped("25_000,5"));
    EXPECT_EQ(edits.size(), 4U);

    // Back to bar from the value as the file holds it, exactly.
    QTest::keyClick(&unit, Qt::Key_Up);
    EXPECT_EQ(edits.back(), "PressureUnit=bar");
    EXPECT_EQ(upper.text(), QStringLiteral("25,0005"));
}

TEST_F(OfflineParameterDialogTest, ReturnCommitsAndEscapeRevertsWithoutLettingTheKeysOut) {
    auto dialog = open(pressureTransmitter());
    QLineEdit& damping = line(*dialog, "DampingTime");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        damping.setText(QStringLiteral("7"));
        QApplication::sendEvent(&damping, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    EXPECT_EQ(damping.text(), QStringLiteral("7"));

    // Escape brings back the last committed value, marks and all.
    damping.clear();
    QTest::keyClicks(&damping, QStringLiteral("99"));
    QTest::keyClick(&damping, Qt::Key_Return);
    EXPECT_TRUE(marked(damping));
    QTest::keyClick(&damping, Qt::Key_Escape);
    EXPECT_EQ(damping.text(), QStringLiteral("7"));
    EXPECT_FALSE(marked(damping));
    EXPECT_THAT(edits, ElementsAre("DampingTime=7"));
}

TEST_F(OfflineParameterDialogTest, ANumberWithoutDigitsOnBothSidesOfItsPointIsRefusedAsNoNumber) {
    // What the form takes, a device takes: the same spellings are refused in every language.
    DtmTexts texts = shippedTexts();
    for (const char* typed : {",5", "5,", "+5", "-,5"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(texts.selectLanguage(1031));
        auto dialog = open(pressureTransmitter(), texts);
        QLineEdit& damping = line(*dialog, "DampingTime");
        type(damping, typed);
        EXPECT_TRUE(marked(damping));
        EXPECT_EQ(reason(*dialog, "DampingTime"),
                  QStringLiteral("Geben Sie eine Zahl zwischen 0 und 60 ein."));
        EXPECT_THAT(edits, IsEmpty());
    }
}

TEST_F(OfflineParameterDialogTest, NewParameterSetsAreShownWithoutBeingReported) {
    auto dialog = open(pressureTransmitter());
    dialog->setParameters({{"RangeLower", "1e-3"},
                           {"RangeUpper", "2500.000"},
                           {"PressureUnit", "mbar"},
                           {"Damping", "Off"},
                           {"DampingTime", "0"}});
    EXPECT_EQ(line(*dialog, "RangeLower").text(), QStringLiteral("1e-3"));
    EXPECT_EQ(line(*dialog, "RangeUpper").text(), QStringLiteral("2500.000"));
    EXPECT_EQ(list(*dialog, "PressureUnit").currentData().toString(), QStringLiteral("mbar"));
    EXPECT_EQ(label(*dialog, "RangeUpper.unit"), QStringLiteral("mbar"));

    // Values that are not valid (e.g. from a file) are shown as they are, marked.
    dialog->setParameters({{"RangeUpper", "999"}, {"PressureUnit", "Pa"}});
    QComboBox& unit = list(*dialog, "PressureUnit");
    EXPECT_EQ(unit.currentText(), QStringLiteral("Pa"));
    EXPECT_TRUE(marked(unit));
    EXPECT_EQ(unit.toolTip(), QStringLiteral("\"Pa\" is not one of the choices."));
    EXPECT_TRUE(marked(line(*dialog, "RangeUpper")));
    // Parameters the set does not name are empty, and not marked.
    EXPECT_TRUE(line(*dialog, "RangeLower").text().isEmpty());
    EXPECT_FALSE(marked(line(*dialog, "RangeLower")));
    EXPECT_EQ(list(*dialog, "Damping").currentIndex(), -1);

    dialog->setParameters(pressureTransmitter().parameters);
    EXPECT_EQ(unit.count(), 5);
    EXPECT_FALSE(marked(unit));
    EXPECT_FALSE(marked(line(*dialog, "RangeUpper")));
    EXPECT_THAT(edits, IsEmpty());

    // What was shown last is what an edit is compared with.
    type(line(*dialog, "RangeUpper"), "16");
    pick(unit, "bar");
    EXPECT_THAT(edits, IsEmpty());
}

TEST_F(OfflineParameterDialogTest, UnitBesideTheRangeFollowsTheChosenUnit) {
    auto dialog = open(pressureTransmitter());
    EXPECT_EQ(label(*dialog, "RangeLower.unit"), QStringLiteral("bar"));
    pick(list(*dialog, "PressureUnit"), "psi");
    EXPECT_EQ(label(*dialog, "RangeLower.unit"), QStringLiteral("psi"));
    EXPECT_EQ(label(*dialog, "RangeUpper.unit"), QStringLiteral("psi"));
    EXPECT_EQ(edits.back(), "PressureUnit=psi");

    auto temperature = open({"TT-4", "TemperatureTransmitter", 4, {{"TemperatureUnit", "degC"}}});
    pick(list(*temperature, "TemperatureUnit"), "degF");
    EXPECT_EQ(label(*temperature, "RangeUpper.unit"), QStringLiteral("°F"));
    // The damping time is in seconds, whatever the unit: said once, beside the field.
    EXPECT_EQ(label(*temperature, "DampingTime.unit"), QStringLiteral("s"));
    EXPECT_EQ(label(*temperature, "DampingTime.caption"), QStringLiteral("Damping time"));
}

// Choosing another unit converts both ends (reported before the unit), and converting back
// gives the values as they were written.
TEST_F(OfflineParameterDialogTest, ChoosingAnotherUnitConvertsTheRange) {
    struct Case {
        const char* name;
        ProjectDevice device;
        std::vector<const char*> units; // chosen one after the other
        std::vector<const char*> shown; // "lower|upper" after each
    };
    const Case cases[] = {
        {"bar to psi and back",
         {"PT-1",
          "PressureTransmitter",
          1,
          {{"RangeLower", "-0.500"}, {"RangeUpper", "25"}, {"PressureUnit", "bar"}}},
         {"psi", "bar"},
         {"-7.25189|362.594", "-0.500|25"}},
        {"degC to degF to K to degC",
         {"TT-1",
          "TemperatureTransmitter",
          1,
          {{"RangeLower", "-40"}, {"RangeUpper", "150.0"}, {"TemperatureUnit", "degC"}}},
         {"degF", "K", "degC"},
         {"-40|302", "233.15|423.15", "-40|150.0"}},
        {"flow",
         {"FT-1",
          "FlowMeter",
          1,
          {{"RangeLower", "0"}, {"RangeUpper", "120"}, {"FlowUnit", "m3/h"}}},
         {"l/s", "l/min"},
         {"0|33.3333", "0|2000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = open(c.device);
        const std::string unitParameter =
            calden::test::ShippedDeviceType(c.device.type).unitParameter;
        QComboBox& unit = list(*dialog, unitParameter.c_str());
        for (std::size_t i = 0; i < c.units.size(); ++i) {
            edits.clear();
            pick(unit, c.units[i]);
            const QString shown = line(*dialog, "RangeLower").text() + QLatin1Char('|') +
                                  line(*dialog, "RangeUpper").text();
            EXPECT_EQ(shown, QString::fromUtf8(c.shown[i]));
            // The ends that changed, then the unit; nothing is marked.
            ASSERT_FALSE(edits.empty());
            EXPECT_EQ(edits.back(), unitParameter + "=" + c.units[i]);
            const QStringList ends = QString::fromUtf8(c.shown[i]).split(QLatin1Char('|'));
            for (const std::string& edit : edits)
                EXPECT_TRUE(edit == "RangeLower=" + ends[0].toStdString() ||
                            edit == "RangeUpper=" + ends[1].toStdString() ||
                            edit == unitParameter + "=" + c.units[i])
                    << edit;
            EXPECT_FALSE(marked(line(*dialog, "RangeLower")));
            EXPECT_FALSE(marked(line(*dialog, "RangeUpper")));
        }
    }

    // The note says what happened, numbers as the language writes them; the limits of a
    // refusal are those of the unit shown.
    DtmTexts texts = shippedTexts();
    ASSERT_TRUE(texts.selectLanguage(1031));
    auto dialog = open({"PT-102",
                        "PressureTransmitter",
                        12,
                        {{"RangeLower", "0"}, {"RangeUpper", "25"}, {"PressureUnit", "bar"}}},
                       texts);
    QSignalSpy notes(dialog.get(), &OfflineParameterDialog::rangeConverted);
    EXPECT_FALSE(
        dialog->findChild<QLabel*>(QStringLiteral("conversionNote"))->isVisibleTo(dialog.get()));
    // The user's way: the list has the focus and the arrow key moves to the next unit.
    QComboBox& unit = list(*dialog, "PressureUnit");
    QTest::keyClick(&unit, Qt::Key_End);
    ASSERT_EQ(unit.currentData().toString(), QStringLiteral("psi"));
    const QString note =
        QStringLiteral("Der Messbereich wurde von 0 bis 25 bar in 0 bis 362,594 psi umgerechnet.");
    EXPECT_EQ(label(*dialog, "conversionNote"), note);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.front().front().toString(), note);
    type(line(*dialog, "RangeUpper"), "6000");
    EXPECT_EQ(reason(*dialog, "RangeUpper"),
              QStringLiteral("Geben Sie eine Zahl zwischen -14,5038 und 5801,51 ein."));
    // A new set says nothing about the conversion any more.
    dialog->setParameters({{"RangeLower", "0"}, {"RangeUpper", "30"}, {"PressureUnit", "bar"}});
    EXPECT_FALSE(
        dialog->findChild<QLabel*>(QStringLiteral("conversionNote"))->isVisibleTo(dialog.get()));
}

// An end that shows an invalid entry when the unit changes: what the set holds for it is
// converted, so that the set stays in one unit, but the entry (meant in the old unit) stays as
// typed, marked, and is taken only when the user confirms it with Return.
TEST_F(OfflineParameterDialogTest, InvalidEntryIsNotConvertedNorTakenUnconfirmed) {
    const QString notConverted =
        QStringLiteral("This entry was not converted to the new unit. Check it.");
    auto dialog = open({"PT-1",
                        "PressureTransmitter",
                        1,
                        {{"RangeLower", "0"}, {"RangeUpper", "25"}, {"PressureUnit", "bar"}}});
    QLineEdit& upper = line(*dialog, "RangeUpper");
    type(upper, "500"); // above 400 bar
    ASSERT_TRUE(marked(upper));
    pick(list(*dialog, "PressureUnit"), "psi");
    EXPECT_THAT(edits, ElementsAre("RangeUpper=362.594", "PressureUnit=psi"));
    EXPECT_EQ(upper.text(), QStringLiteral("500"));
    EXPECT_TRUE(marked(upper));
    EXPECT_EQ(reason(*dialog, "RangeUpper"), notConverted); // 500 psi would be valid

    // Neither leaving the field nor taking the form takes it...
    Q_EMIT upper.editingFinished();
    const auto invalid = dialog->commitShown();
    ASSERT_TRUE(invalid.has_value());
    EXPECT_EQ(invalid->caption, QStringLiteral("Upper range value"));
    EXPECT_EQ(invalid->reason, notConverted);
    EXPECT_EQ(edits.size(), 2U);
    // ...Return does, and Escape would have brought back the converted value.
    QTest::keyClick(&upper, Qt::Key_Return);
    EXPECT_FALSE(marked(upper));
    EXPECT_EQ(edits.back(), "RangeUpper=500");

    // An entry that is no number at all keeps its own reason; the other end is converted.
    auto temperature =
        open({"TT-1",
              "TemperatureTransmitter",
              1,
              {{"RangeLower", "0"}, {"RangeUpper", "100"}, {"TemperatureUnit", "degC"}}});
    edits.clear();
    type(line(*temperature, "RangeLower"), "abc");
    pick(list(*temperature, "TemperatureUnit"), "K");
    EXPECT_THAT(edits, ElementsAre("RangeLower=273.15", "RangeUpper=373.15", "TemperatureUnit=K"));
    EXPECT_EQ(line(*temperature, "RangeLower").text(), QStringLiteral("abc"));
    EXPECT_EQ(reason(*temperature, "RangeLower"),
              QStringLiteral("Enter a number from 73.15 to 1123.15."));
    QTest::keyClick(&line(*temperature, "RangeLower"), Qt::Key_Escape);
    EXPECT_EQ(line(*temperature, "RangeLower").text(), QStringLiteral("273.15"));
    EXPECT_FALSE(marked(line(*temperature, "RangeLower")));
}

TEST_F(OfflineParameterDialogTest, ParametersWithoutDefinitionAreShownReadOnly) {
    auto valve =
        open({"XV-9", "Valve", 9, {{"Position", "42 %"}, {"Mode", "<auto>"}, {"", "unnamed"}}});
    EXPECT_TRUE(
        valve->findChild<QLabel*>(QStringLiteral("unknownTypeNote"))->isVisibleTo(valve.get()));
    EXPECT_EQ(label(*valve, "unknownTypeNote"),
              QStringLiteral("Valve is a device type without a DTM. Its parameters are shown "
                             "read-only."));
    EXPECT_EQ(label(*valve, "deviceType"), QStringLiteral("Valve"));
    QLineEdit& position = line(*valve, "Position");
    EXPECT_TRUE(position.isReadOnly());
    EXPECT_EQ(position.text(), QStringLiteral("42 %"));
    EXPECT_EQ(line(*valve, "Mode").text(), QStringLiteral("<auto>"));
    QTest::keyClicks(&position, QStringLiteral("50"));
    QTest::keyClick(&position, Qt::Key_Return);
    EXPECT_EQ(position.text(), QStringLiteral("42 %"));

    // A known type keeps a parameter it does not define in view, read-only.
    ProjectDevice device = pressureTransmitter();
    device.parameters.push_back({"Colour", "red"});
    auto dialog = open(device);
    EXPECT_TRUE(line(*dialog, "Colour").isReadOnly());
    dialog->setParameters({{"Colour", "blue"}, {"Serial", "A-1"}});
    EXPECT_EQ(line(*dialog, "Colour").text(), QStringLiteral("blue"));
    EXPECT_EQ(line(*dialog, "Serial").text(), QStringLiteral("A-1"));
    EXPECT_THAT(edits, IsEmpty());
}

// A type the plug-in frame has no DTM for (the control makes one when a device description is
// refused) is still named in the user's language, and its values read as the program's own type
// of that id writes them: choices in words, numbers as the language writes them. What the
// program does not know stays as it is; nothing can be edited.
TEST_F(OfflineParameterDialogTest, ATypeWithoutItsDtmIsShownInTheUsersWords) {
    DtmTexts texts = shippedTexts();
    const DeviceType withoutDtm =
        WithoutItsDtm(calden::test::ShippedDeviceType("PressureTransmitter"));
    const ProjectDevice device{"PT-103",
                               "PressureTransmitter",
                               0,
                               {{"RangeLower", "-0.500"},
                                {"RangeUpper", "12500"},
                                {"PressureUnit", "mbar"},
                                {"Damping", "On"},
                                {"DampingTime", "1.0"},
                                {"TransferFunction", "Cubic"}, // no choice of the type
                                {"FailSafe", "High"},
                                {"Serial", "20000"}}}; // no parameter of the type
    const char* const shownNames[] = {"RangeLower",  "RangeUpper",       "PressureUnit", "Damping",
                                      "DampingTime", "TransferFunction", "FailSafe",     "Serial"};
    struct Case {
        std::uint32_t lcid;
        const char* type;
        const char* values; // joined by '|'; see grouped
        const char* failSafe;
    };
    const Case cases[] = {
        {1031, "Druckmessumformer", "-0,500|12_500|mbar|Ein|1,0|Cubic|%1|20000", "Hoch"},
        {1036, "Transmetteur de pression", "-0,500|12_500|mbar|Activé|1,0|Cubic|%1|20000", "haute"},
        {1033, "Pressure transmitter", "-0.500|12500|mbar|On|1.0|Cubic|%1|20000", "High"},
    };
    std::unique_ptr<OfflineParameterDialog> dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        ASSERT_TRUE(texts.selectLanguage(c.lcid));
        // Opened in the first language, then switched to the others.
        if (dialog)
            dialog->retranslate(texts);
        else
            dialog = open(device, withoutDtm, texts);
        EXPECT_EQ(label(*dialog, "deviceType"), QString::fromUtf8(c.type));
        EXPECT_TRUE(label(*dialog, "unknownTypeNote").startsWith(QString::fromUtf8(c.type)))
            << label(*dialog, "unknownTypeNote").toStdString();
        const QString failSafe = QString::fromStdString(texts.choice("FailSafe", "High"));
        EXPECT_TRUE(failSafe.contains(QString::fromUtf8(c.failSafe))) << failSafe.toStdString();
        QStringList shown;
        for (const char* name : shownNames) {
            EXPECT_TRUE(line(*dialog, name).isReadOnly()) << name;
            shown << line(*dialog, name).text();
        }
        EXPECT_EQ(shown.join(QLatin1Char('|')), grouped(c.values).arg(failSafe));
    }
    QLineEdit& upper = line(*dialog, "RangeUpper");
    QTest::keyClicks(&upper, QStringLiteral("7"));
    QTest::keyClick(&upper, Qt::Key_Return);
    EXPECT_EQ(upper.text(), QStringLiteral("12500"));
    EXPECT_FALSE(dialog->commitShown().has_value());
    EXPECT_THAT(edits, IsEmpty());
}

TEST_F(OfflineParameterDialogTest, EditsWhileNotEditableAreNotReported) {
    auto dialog = open(pressureTransmitter());
    QLineEdit& editor = line(*dialog, "DampingTime");
    editor.setText(QStringLiteral("5"));
    dialog->setEditable(false);
    EXPECT_FALSE(editor.isEnabled());
    Q_EMIT editor.editingFinished(); // as when the disabled editor loses the focus
    EXPECT_EQ(editor.text(), QStringLiteral("1.0"));

    dialog->setEditable(true);
    type(editor, "5");
    EXPECT_THAT(edits, ElementsAre("DampingTime=5"));
}

// The parameters stand in their groups, range first; numbers in narrow fields with the unit
// beside them, captions right-aligned in one column across the groups.
TEST_F(OfflineParameterDialogTest, GroupsTheParametersInAFormThatLinesUp) {
    DtmTexts texts = shippedTexts();
    ProjectDevice device = pressureTransmitter();
    device.parameters.push_back({"TransferFunction", "Linear"});
    device.parameters.push_back({"FailSafe", "High"});
    auto dialog = open(device, texts);
    dialog->resize(1400, 900);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    const auto groupOf = [&](const char* parameter) {
        auto* editor = dialog->findChild<QWidget*>(QString::fromLatin1(parameter));
        auto* box = editor == nullptr ? nullptr : qobject_cast<QGroupBox*>(editor->parentWidget());
        return box == nullptr ? QString() : box->objectName();
    };
    EXPECT_EQ(groupOf("RangeLower"), QStringLiteral("RangeGroup"));
    EXPECT_EQ(groupOf("PressureUnit"), QStringLiteral("RangeGroup"));
    EXPECT_EQ(groupOf("TransferFunction"), QStringLiteral("OutputGroup"));
    EXPECT_EQ(groupOf("FailSafe"), QStringLiteral("OutputGroup"));
    EXPECT_EQ(groupOf("DampingTime"), QStringLiteral("DampingGroup"));
    const auto top = [&](const char* group) {
        return dialog->findChild<QGroupBox*>(QString::fromLatin1(group))->geometry().top();
    };
    EXPECT_LT(top("RangeGroup"), top("OutputGroup"));
    EXPECT_LT(top("OutputGroup"), top("DampingGroup"));
    EXPECT_FALSE(dialog->findChild<QGroupBox*>(QStringLiteral("OtherParameters"))->isVisible());

    // A wide window does not stretch a number field, which still holds a long number, and the
    // unit follows it closely.
    QLineEdit& upper = line(*dialog, "RangeUpper");
    EXPECT_LT(upper.width(), 250);
    EXPECT_GT(upper.width(), upper.fontMetrics().horizontalAdvance(QStringLiteral("-12345.6789")));
    const QRect field(upper.mapTo(dialog.get(), QPoint()), upper.size());
    auto* unit = dialog->findChild<QLabel*>(QStringLiteral("RangeUpper.unit"));
    EXPECT_LT(unit->mapTo(dialog.get(), QPoint()).x() - field.right(), 20);
    // Captions end in one column, right next to their fields.
    std::vector<int> rightEdges;
    for (const char* parameter : {"RangeLower", "TransferFunction", "DampingTime"}) {
        auto* editor = dialog->findChild<QWidget*>(QString::fromLatin1(parameter));
        rightEdges.push_back(editor->mapTo(dialog.get(), QPoint()).x());
    }
    EXPECT_THAT(rightEdges, testing::Each(rightEdges.front()));

    // Group captions follow the language.
    const auto title = [&](const char* group) {
        return dialog->findChild<QGroupBox*>(QString::fromLatin1(group))->title();
    };
    EXPECT_EQ(title("RangeGroup"), QStringLiteral("Measuring range"));
    ASSERT_TRUE(texts.selectLanguage(1036));
    dialog->retranslate(texts);
    EXPECT_EQ(title("OutputGroup"), QStringLiteral("Sortie"));
    EXPECT_EQ(title("DampingGroup"), QStringLiteral("Amortissement"));
    EXPECT_EQ(title("RangeGroup"), QStringLiteral("Étendue de mesure"));
}

// Who the device is: unknown until it was online; then its values as plain text, the date as
// the language writes it.
TEST_F(OfflineParameterDialogTest, ShowsTheIdentityOnceTheDeviceToldIt) {
    DtmTexts texts = shippedTexts();
    auto dialog = open(pressureTransmitter(), texts);
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("identityUnknown"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(dialog.get()));
    EXPECT_EQ(note->text(), QStringLiteral("Connect the device to read its identity."));
    EXPECT_EQ(dialog->findChild<QGroupBox*>(QStringLiteral("identity"))->title(),
              QStringLiteral("Device identity"));

    DeviceIdentity identity;
    identity.manufacturer = "Tolvik Simulation";
    identity.serialNumber = "<b>12345678</b>";
    identity.lastConfigured = "2026-03-02";
    dialog->setIdentity(identity);
    EXPECT_FALSE(note->isVisibleTo(dialog.get()));
    EXPECT_EQ(label(*dialog, "identity.Manufacturer"), QStringLiteral("Tolvik Simulation"));
    EXPECT_EQ(label(*dialog, "identity.SerialNumber"), QStringLiteral("<b>12345678</b>"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("identity.SerialNumber"))->textFormat(),
              Qt::PlainText);
    EXPECT_EQ(label(*dialog, "identity.Descriptor"), QStringLiteral("–"));
    EXPECT_EQ(label(*dialog, "identity.LastConfigured"), QStringLiteral("3/2/2026"));
    ASSERT_TRUE(texts.selectLanguage(1031));
    dialog->retranslate(texts);
    EXPECT_EQ(label(*dialog, "identity.LastConfigured"), QStringLiteral("02.03.2026"));
    ASSERT_TRUE(texts.selectLanguage(1036));
    dialog->retranslate(texts);
    EXPECT_EQ(label(*dialog, "identity.LastConfigured"), QStringLiteral("02/03/2026"));
    EXPECT_EQ(dialog->findChild<QGroupBox*>(QStringLiteral("identity"))->title(),
              QStringLiteral("Identification de l’appareil"));
}

} // namespace
} // namespace calden::pluginframe
