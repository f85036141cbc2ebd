// The texts of a DTM: the shipped translation data in each language, the built-in English a DTM
// falls back on, the markers of its messages, and ids that must never reach a path.

#include "dtm/DtmTexts.h"

#include <set>
#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "support/TranslationSetup.h"
#include "xml/XmlDocument.h"

namespace calden::pluginframe {
namespace {

// Ends with a slash because the file name is appended to it directly.
const std::string kTranslationDirectory = std::string(CALDEN_SOURCE_DIR) + "/Translation/";

// The DTM texts on the translation data the program ships.
class ShippedDtmTexts : public testing::Test {
protected:
    // The path is set before inLanguage creates a service, which needs it to find the translation
    // data.
    ShippedDtmTexts() { setup_.setTranslationPath(kTranslationDirectory); }

    // Each call makes texts of their own on a new service, so choosing French for one leaves
    // another in German. The check does not stop the test: a language that failed to load shows
    // here by its number, and again in the texts compared afterwards.
    DtmTexts inLanguage(std::uint32_t lcid) {
        DtmTexts texts(setup_.create());
        EXPECT_TRUE(texts.selectLanguage(lcid)) << lcid;
        return texts;
    }

    test::TranslationSetup setup_;
};

// Without a service no language can be selected, and each lookup ends at the built-in text or,
// failing that, at the id it was given. A caller therefore gets something to show for an unknown
// id too, but cannot tell it from a text by an error.
TEST(DtmTexts, WithoutServiceGiveTheBuiltInEnglishOrTheId) {
    DtmTexts texts;
    EXPECT_FALSE(texts.selectLanguage(1031));
    EXPECT_EQ(texts.name("OfflineDialog"), "Offline parameters");
    EXPECT_EQ(texts.name("FlowMeter"), "Flow meter");
    // The id is plain ASCII, as stored in a device's parameters; only the text shown has the
    // raised 3.
    EXPECT_EQ(texts.choice("FlowUnit", "m3/h"), "m³/h");
    EXPECT_EQ(texts.choice("TemperatureUnit", "degC"), "°C");
    EXPECT_EQ(texts.message("NoAnswer", {"PT-101", "12"}),
              "PT-101: the device at bus address 12 does not answer.");
    // Nothing built in: the id itself.
    EXPECT_EQ(texts.name("Valve"), "Valve");
    EXPECT_EQ(texts.choice("PressureUnit", "Pa"), "Pa");
    // A choice is only known under its own parameter.
    EXPECT_EQ(texts.choice("TemperatureUnit", "m3/h"), "m3/h");
    EXPECT_EQ(texts.message("NoSuchMessage"), "NoSuchMessage");
}

// With "A%2" and "B%1", replacing %1 first and then searching the result for %2 would give "AB%1
// has no function B%1.". One pass over the pattern alone never looks into text it has just put in.
TEST(DtmTexts, MessageMarkersAreReplacedInOnePass) {
    const DtmTexts texts;
    EXPECT_EQ(texts.message("UnknownFunction", {"PT-101", "Reset"}),
              "PT-101 has no function Reset.");
    // Markers in an argument are its own text.
    EXPECT_EQ(texts.message("UnknownFunction", {"A%2", "B%1"}), "A%2 has no function B%1.");
    // Missing arguments leave their markers, extra ones are not used.
    EXPECT_EQ(texts.message("UnknownFunction", {"PT-101"}), "PT-101 has no function %2.");
    EXPECT_EQ(texts.message("ProjectOpened", {"plant.pfr", "3", "unused"}),
              "Project plant.pfr opened: 3 devices.");
}

// Each DTM item of the master file has the same English text built in, and the ids the control
// and the dialogs use are all there.
TEST(DtmTexts, BuiltInEnglishMatchesTheMasterFile) {
    // The loops go from the master file to the built-in texts, so an item added to the file
    // without its built-in twin fails. The id lists at the end go the other way and catch an item
    // that was removed from the file.
    XmlDocument master;
    ASSERT_TRUE(master.load(kTranslationDirectory + "TranslationFile_en.xml"));
    const DtmTexts builtIn;
    // Collected while the texts are compared and used by the three lists below. If a query found
    // no items, its loop would pass without a single check; the empty set then fails the list.
    std::set<std::string> names, choices, messages;
    const auto englishOf = [](const XmlNode& item) {
        XmlNode locale;
        item.selectSingleNode("locale[@code='en']", &locale);
        return locale.text();
    };
    // A missing attribute becomes an empty id, so it is compared and reported like any other and
    // does not end the test.
    const auto attribute = [](const XmlNode& item, const char* name) {
        return item.attribute(name).value_or("");
    };

    XmlNodeList items;
    // The same list is filled by three queries in turn. A failed query ends the test, because the
    // loop after it would have nothing valid to go through.
    ASSERT_EQ(master.selectNodes("localization/DTM/ParameterList/Parameter", &items), S_OK);
    for (std::size_t i = 0; i < items.length(); ++i) {
        const std::string id = attribute(items.item(i), "id");
        EXPECT_EQ(builtIn.name(id), englishOf(items.item(i))) << id;
        names.insert(id);
    }
    ASSERT_EQ(master.selectNodes("localization/DTM/EnumerationList/Enumeration", &items), S_OK);
    for (std::size_t i = 0; i < items.length(); ++i) {
        const std::string parameter = attribute(items.item(i), "parId");
        const std::string id = attribute(items.item(i), "id");
        EXPECT_EQ(builtIn.choice(parameter, id), englishOf(items.item(i))) << parameter << id;
        // Parameter and id are joined because an id alone is not unique to one parameter. Ids may
        // hold a slash themselves, as in "FlowUnit/m3/h"; the key is only compared whole and never
        // split again.
        choices.insert(parameter + "/" + id);
    }
    ASSERT_EQ(master.selectNodes("localization/DTM/MessageList/Message", &items), S_OK);
    for (std::size_t i = 0; i < items.length(); ++i) {
        const std::string id = attribute(items.item(i), "id");
        // Without arguments the markers stay in the text, so this compares the patterns, including
        // which of %1, %2 and so on each one uses.
        EXPECT_EQ(builtIn.message(id), englishOf(items.item(i))) << id;
        messages.insert(id);
    }

    for (const char* id : {"OfflineDialog",
                           "OnlineDialog",
                           "PressureTransmitter",
                           "TemperatureTransmitter",
                           "FlowMeter",
                           "DeviceTag",
                           "DeviceType",
                           "Address",
                           "DeviceStatus",
                           "Connection",
                           "RangeLower",
                           "RangeUpper",
                           "PressureUnit",
                           "TemperatureUnit",
                           "FlowUnit",
                           "Damping",
                           "DampingTime",
                           "MeasuredValue",
                           "Pressure",
                           "Temperature",
                           "Flow",
                           "Trend",
                           "ParameterColumn",
                           "ValueColumn"})
        EXPECT_TRUE(names.contains(id)) << id;
    for (const char* choice :
         {"PressureUnit/bar", "PressureUnit/mbar", "PressureUnit/kPa", "PressureUnit/MPa",
          "PressureUnit/psi", "TemperatureUnit/degC", "TemperatureUnit/degF", "TemperatureUnit/K",
          "FlowUnit/m3/h", "FlowUnit/l/s", "FlowUnit/l/min", "Damping/Off", "Damping/On",
          "DeviceStatus/Good", "DeviceStatus/MaintenanceRequired", "DeviceStatus/Failure",
          "Connection/Connected", "Connection/NotConnected"})
        EXPECT_TRUE(choices.contains(choice)) << choice;
    for (const char* id : {"NoProject",
                           "ProjectOpened",
                           "ProjectOpenedOne",
                           "ProjectNotLoaded",
                           "ProjectSaved",
                           "ProjectNotSaved",
                           "Connecting",
                           "Connected",
                           "NoAnswer",
                           "DeviceNotReachable",
                           "Disconnected",
                           "NotConnected",
                           "UnknownDevice",
                           "UnknownFunction",
                           "UnknownDeviceType",
                           "Uploading",
                           "Uploaded",
                           "Downloading",
                           "Downloaded",
                           "DownloadRefused",
                           "TransferBusy",
                           "InvalidNumber",
                           "InvalidChoice",
                           "NothingToPrint",
                           "Printed",
                           "PrintCancelled",
                           "PrintFailed",
                           "PrinterNotReady",
                           "PrintFileNotWritable",
                           "ParametersSavedOnClose",
                           "InvalidEntry",
                           "RangeOrder",
                           "ClosingProject",
                           "UploadCompletedOnClose",
                           "DownloadCompletedOnClose",
                           "DownloadRefusedOnClose",
                           "ParametersNotSavedOnClose",
                           "ProjectDataFilter",
                           "Percent"})
        EXPECT_TRUE(messages.contains(id)) << id;
}

TEST_F(ShippedDtmTexts, SpeakTheSelectedLanguage) {
    struct Case {
        std::uint32_t lcid;
        const char* caption;
        const char* dampingOn;
        const char* flowMeter;
        const char* online;
    };
    const Case cases[] = {
        {1033, "Offline parameters", "On", "Flow meter", "PT-101: online."},
        {1031, "Offline-Parameter", "Ein", "Durchflussmessgerät", "PT-101: online."},
        {1036, "Paramètres hors ligne", "Activé", "Débitmètre", "PT-101\u202F: en ligne."},
    };
    for (const Case& c : cases) {
        const DtmTexts texts = inLanguage(c.lcid);
        EXPECT_EQ(texts.name("OfflineDialog"), c.caption) << c.lcid;
        EXPECT_EQ(texts.choice("Damping", "On"), c.dampingOn) << c.lcid;
        EXPECT_EQ(texts.name("FlowMeter"), c.flowMeter) << c.lcid;
        EXPECT_EQ(texts.message("Connected", {"PT-101"}), c.online) << c.lcid;
        // The unit reads the same in all three languages, unlike the other texts of a case.
        EXPECT_EQ(texts.choice("FlowUnit", "m3/h"), "m³/h") << c.lcid;
    }

    // A language the data does not have leaves the texts as they were.
    DtmTexts texts = inLanguage(1036);
    // The failed selection must not fall back to English or to the ids: the French chosen before
    // stays in use.
    EXPECT_FALSE(texts.selectLanguage(1049));
    EXPECT_EQ(texts.name("OfflineDialog"), "Paramètres hors ligne");
}

// A reason (why a file, a device or an entry failed) goes whole into the sentence of another
// message: in every language it is a sentence of its own, and the message it goes into ends the
// sentence before it and adds no full stop after it. So no composition starts a sentence in lower
// case or ends one with two full stops.
TEST_F(ShippedDtmTexts, ReasonsAreWholeSentencesAfterAWholeSentence) {
    // Only the ids are taken from the master file; the sentences checked below come from the texts
    // in each language.
    XmlDocument master;
    ASSERT_TRUE(master.load(kTranslationDirectory + "TranslationFile_en.xml"));
    XmlNodeList items;
    ASSERT_EQ(master.selectNodes("localization/DTM/MessageList/Message", &items), S_OK);
    // Every failure of a Modbus device and every refusal of a description is a reason.
    std::set<std::string> reasons = {"FileNotReadable",
                                     "NotValidXmlAt",
                                     "NotValidXml",
                                     "NotAProjectFile",
                                     "NotAPlantFile",
                                     "InvalidDeviceEntry",
                                     "InvalidConnectionEntry",
                                     "UnstorableValue",
                                     "UnstorableDescription",
                                     "WriteProtected",
                                     "DiskFull",
                                     "FolderMissing",
                                     "SystemError",
                                     "UnknownError",
                                     "NotABackupFile",
                                     "UnknownParameter",
                                     "InvalidParameterValue",
                                     "RangeOrder",
                                     "InvalidNumber",
                                     "InvalidChoice",
                                     "DeviceWriteProtected",
                                     "LoopCurrentOutOfRange",
                                     "ServiceNotOffered",
                                     "DescriptionUnusable",
                                     "PrinterNotReady",
                                     "PrintFileNotWritable"};
    // Picks reasons by the start of their id, so a new Modbus or Description message is held to
    // the rule without being listed above. The ids left out are no reasons; DescriptionRefused and
    // DescriptionNotRead take one themselves and stand in the list of takers.
    for (std::size_t i = 0; i < items.length(); ++i) {
        const std::string id = items.item(i).attribute("id").value_or("");
        const bool modbus = id.starts_with("Modbus") && id != "ModbusAddress";
        const bool description = id.starts_with("Description") && id != "DescriptionCaption" &&
                                 id != "DescriptionRefused" && id != "DescriptionNotRead";
        if (modbus || description)
            reasons.insert(id);
    }
    // The messages that take a reason, and its marker.
    const std::pair<const char*, const char*> takers[] = {
        {"ProjectNotLoaded", "%2"},
        {"ProjectNotSaved", "%2"},
        {"PlantNotRead", "%2"},
        {"ParametersNotSavedOnClose", "%2"},
        {"BackupNotRead", "%2"},
        {"BackupNotWritten", "%3"},
        {"TrendNotExported", "%3"},
        {"DownloadRefused", "%2"},
        {"DownloadRefusedOnClose", "%2"},
        {"DownloadUncertain", "%2"},
        {"WriteRefused", "%2"},
        {"ServiceRefused", "%2"},
        {"ConnectionFailed", "%3"},
        {"ReadFailed", "%2"},
        {"UploadFailed", "%2"},
        {"WriteProtectionNotRead", "%2"},
        {"DescriptionRefused", "%4"},
        {"DescriptionNotRead", "%4"},
        {"PrintFailed", "%2"},
        {"InvalidEntry", "%3"},
    };
    for (const std::uint32_t lcid : {1033U, 1031U, 1036U}) {
        const DtmTexts texts = inLanguage(lcid);
        for (const std::string& id : reasons) {
            // QString sees whole characters, so a lower-case "é" at the start is found, which a
            // look at the first UTF-8 byte would miss. A reason that begins with a marker or a
            // quotation mark passes, as neither is a lower-case letter.
            const QString reason = QString::fromStdString(texts.message(id));
            EXPECT_FALSE(reason.front().isLower())
                << lcid << " " << id << ": " << reason.toStdString();
            // Also catches a reason that has no text at all: message() then gives back the id,
            // which starts with a capital but has no full stop.
            EXPECT_TRUE(reason.endsWith(u'.')) << lcid << " " << id << ": " << reason.toStdString();
        }
        for (const auto& [id, marker] : takers) {
            // Asked for without arguments, so the marker is still in the text and its surroundings
            // can be examined.
            const std::string pattern = texts.message(id);
            const std::size_t at = pattern.find(marker);
            // Ends the test, since the positions computed from it below make no sense when the
            // marker was not found.
            ASSERT_NE(at, std::string::npos) << lcid << " " << id;
            // The marker is two characters long, so this is the one right after it, or an empty
            // string where the marker ends the message.
            const std::string after = pattern.substr(at + 2, 1);
            // In "%1: not read. %2" the two characters before %2 are ". " and nothing follows,
            // which is right. "%2." would end in two full stops once the reason is in place. The
            // test for at >= 2 comes first because at - 2 would wrap around for a marker at the
            // very start.
            EXPECT_TRUE(at >= 2 && pattern.compare(at - 2, 2, ". ") == 0 &&
                        (after.empty() || after == " "))
                << lcid << " " << id << ": " << pattern;
        }
    }
}

// The English master speaks in short sentences: after a message's tag, no sentence chains
// clauses with more than one colon ("X: nothing was written: the device is ...: ...").
TEST(DtmTexts, EnglishSentencesChainNoColons) {
    XmlDocument master;
    ASSERT_TRUE(master.load(kTranslationDirectory + "TranslationFile_en.xml"));
    XmlNodeList items;
    // Goes straight to the locale elements, as the rule concerns the sentences and needs no
    // message id; a failure prints the sentence itself.
    ASSERT_EQ(master.selectNodes("localization/DTM/MessageList/Message/locale", &items), S_OK);
    for (std::size_t i = 0; i < items.length(); ++i) {
        std::string text = items.item(i).text();
        // Removes the four characters of "%1: ", so the colon after the tag is not counted against
        // the first sentence.
        if (text.starts_with("%1: "))
            text.erase(0, 4);
        // Counts within one sentence: "Not read: disk full. Hint: try again." goes 1, back to 0 at
        // the full stop, then 1, and passes; "Not read: disk: full." reaches 2 and fails. Going
        // byte by byte is enough, since these signs never occur inside a longer UTF-8 character.
        std::size_t colons = 0;
        for (const char c : text) {
            if (c == ':')
                ++colons;
            else if (c == '.' || c == '?')
                colons = 0;
            EXPECT_LE(colons, 1U) << items.item(i).text();
            // One failure per message is enough; without the break each further character would
            // report the same sentence again.
            if (colons > 1)
                break;
        }
    }
}

// A count names its noun in the singular or the plural as the language does.
TEST_F(ShippedDtmTexts, CountsTakeTheLanguagesSingularOrPlural) {
    struct Case {
        std::uint32_t lcid;
        std::uint64_t count;
        const char* text;
    };
    // Zero is where the languages part: English and German use the plural, "0 devices" and "0
    // Geräte", French the singular, "0 appareil". A test for a count of 1 alone would get the
    // French wrong.
    const Case cases[] = {
        {1033, 0, "Project p.pfr opened: 0 devices."},
        {1033, 1, "Project p.pfr opened: 1 device."},
        {1033, 2, "Project p.pfr opened: 2 devices."},
        {1031, 0, "Projekt „p.pfr“ geöffnet: 0 Geräte."},
        {1031, 1, "Projekt „p.pfr“ geöffnet: 1 Gerät."},
        {1031, 12, "Projekt „p.pfr“ geöffnet: 12 Geräte."},
        {1036, 0, "Projet p.pfr ouvert\u202F: 0 appareil."},
        {1036, 1, "Projet p.pfr ouvert\u202F: 1 appareil."},
        {1036, 2, "Projet p.pfr ouvert\u202F: 2 appareils."},
    };
    for (const Case& c : cases) {
        const DtmTexts texts = inLanguage(c.lcid);
        // The count goes in twice: countedId picks the message by it, and the argument puts the
        // number into the sentence. Both must be the same count, or the noun will not fit the
        // number shown.
        EXPECT_EQ(texts.message(texts.countedId("ProjectOpened", c.count),
                                {"p.pfr", std::to_string(c.count)}),
                  c.text)
            << c.lcid << " " << c.count;
    }
}

// Ids with an apostrophe would end the quoted id early and could name another item.
TEST_F(ShippedDtmTexts, IdsWithAnApostropheAreNeverLookedUp) {
    // German makes a lookup visible: if the quoted id ended at the apostrophe, the rest would
    // select OfflineDialog and return "Offline-Parameter" instead of the id.
    const DtmTexts texts = inLanguage(1031);
    EXPECT_EQ(texts.name("x' or @id='OfflineDialog"), "x' or @id='OfflineDialog");
    EXPECT_EQ(texts.name("Device's tag"), "Device's tag");
    EXPECT_EQ(texts.choice("Damping", "Off' or @id='On"), "Off' or @id='On");
    // Here the apostrophe is in the parameter and the id itself is a good one. "On" coming back,
    // not the German "Ein", shows that both parts are checked before a lookup.
    EXPECT_EQ(texts.choice("Damping' or @parId='Damping", "On"), "On");
    EXPECT_EQ(texts.message("x' or @id='Connected", {"PT-101"}), "x' or @id='Connected");
    // Turning such an id away is silent: none of the lookups above left a message with the
    // services.
    EXPECT_TRUE(setup_.services.messages.empty());
}

} // namespace
} // namespace calden::pluginframe
